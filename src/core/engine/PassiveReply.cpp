/*
 * Reads the data-connection addresses of 227 and 229 replies and builds the EPRT argument.
 * parsePasvReply takes six comma-separated numbers from the first parentheses: four host parts and
 * two port bytes. namesControlPeer compares the resulting dotted host with the control
 * connection's peer. parseEpsvReply reads a port from the RFC 2428 delimiter form, and
 * eprtArgument picks the address family.
 */
#include "core/engine/PassiveReply.h"

#include <vector>

namespace tandrel {

std::optional<PasvAddress> parsePasvReply(const std::string& line) {
    const std::size_t open = line.find('(');
    // The ')' is searched for from the '('; without a '(' the check below refuses the line anyway.
    const std::size_t close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    std::vector<int> fields;
    const std::string inner = line.substr(open + 1, close - open - 1);
    // `<=` lets a trailing comma produce an empty last field, which is then refused instead of
    // silently dropped.
    for (std::size_t start = 0; start <= inner.size();) {
        const std::size_t comma = inner.find(',', start);
        std::string f =
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t b = f.find_first_not_of(' ');
        const std::size_t e = f.find_last_not_of(' ');
        if (b == std::string::npos)
            return std::nullopt;
        f = f.substr(b, e - b + 1);
        // Surrounding blanks are allowed, but the field must be one to three digits, so std::stoi
        // cannot throw or overflow here.
        if (f.empty() || f.size() > 3 || f.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int v = std::stoi(f);
        if (v > 255)
            return std::nullopt;
        fields.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() != 6)
        return std::nullopt;
    PasvAddress a;
    a.host = std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
             std::to_string(fields[2]) + "." + std::to_string(fields[3]);
    // The port is high byte times 256 plus low byte: fields 19 and 137 give 19*256+137 = 5001. The
    // largest value, 255*256+255 = 65535, fits in 16 bits.
    a.port = static_cast<std::uint16_t>(fields[4] * 256 + fields[5]);
    return a;
}

bool namesControlPeer(const PasvAddress& address, const std::string& peer) {
    // An exact text comparison; an empty peer never matches, so the address is then refused.
    return !peer.empty() && address.host == peer;
}

std::optional<std::uint16_t> parseEpsvReply(const std::string& line) {
    const std::size_t open = line.find('(');
    // At least '(', three delimiters and one more character must follow the '(' for the indexing
    // below to stay inside the line.
    if (open == std::string::npos || open + 5 > line.size())
        return std::nullopt;
    const char d = line[open + 1];
    // RFC 2428 allows any printable delimiter but a digit would make the form ambiguous.
    if (d < 33 || d > 126 || (d >= '0' && d <= '9') || line[open + 2] != d || line[open + 3] != d)
        return std::nullopt;
    const std::size_t first = open + 4;
    const std::size_t end = line.find(d, first);
    // The port must be one to five characters, followed directly by ')'. Checking the length
    // before accumulating keeps `port` from overflowing.
    if (end == std::string::npos || end == first || end - first > 5 || end + 1 >= line.size() ||
        line[end + 1] != ')')
        return std::nullopt;
    unsigned port = 0;
    for (std::size_t i = first; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(line[i] - '0');
    }
    // A text such as "70000" passes the digit checks but is refused here.
    if (port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::string eprtArgument(const std::string& address, std::uint16_t port) {
    // A colon marks an IPv6 address (family 2); anything else is sent as IPv4 (family 1).
    const char* family = address.find(':') != std::string::npos ? "2" : "1";
    return std::string("|") + family + "|" + address + "|" + std::to_string(port) + "|";
}

} // namespace tandrel
