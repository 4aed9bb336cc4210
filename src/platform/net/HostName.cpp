#include "platform/net/HostName.h"

namespace platform::net {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string bareHostName(std::string_view host) {
    host = trimmed(host);
    // Only brackets around something with a colon: a name in brackets is no address form.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
        host.find(':') != std::string_view::npos)
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

} // namespace platform::net
