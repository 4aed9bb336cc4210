#pragma once
// Host names as users type them: an IPv6 address may come in URL brackets ("[::1]", RFC 3986),
// which the resolver does not take.

#include <string>
#include <string_view>

namespace platform::net {

// "[::1]" -> "::1"; anything else, blanks included, is returned unchanged.
std::string bareHostName(std::string_view host);

} // namespace platform::net
