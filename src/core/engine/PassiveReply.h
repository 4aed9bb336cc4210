#pragma once
// The address forms of the data-connection commands: what a 227 (PASV) or 229 (EPSV) reply
// names, and the argument of EPRT. Pure text work, kept apart so it can be fuzzed alone.

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

struct PasvAddress {
    std::string host;
    std::uint16_t port = 0;
};
// The address inside the parentheses of a 227 reply; nullopt when it has no six numbers 0..255.
std::optional<PasvAddress> parsePasvReply(const std::string& line);
// Whether the address a 227 reply named is the host of the control connection (`peer`): the
// only host a data connection for that server may go to. A server, or a NAT in between, must
// not send a data connection to another host.
bool namesControlPeer(const PasvAddress& address, const std::string& peer);
// The port of a 229 reply, "(|||6446|)" with any one delimiter (RFC 2428); nullopt when the
// parentheses do not hold that form or the port is not 1..65535.
std::optional<std::uint16_t> parseEpsvReply(const std::string& line);
// The argument of EPRT for a numeric address: "|1|132.235.1.2|6275|" or "|2|::1|6275|".
std::string eprtArgument(const std::string& address, std::uint16_t port);

} // namespace tandrel
