#include "platform/net/HostName.h"

namespace platform::net {

std::string bareHostName(std::string_view host) {
    // Only brackets around something with a colon: a name in brackets is no address form.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
        host.find(':') != std::string_view::npos)
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

} // namespace platform::net
