/*
 * Maps the three connection choices to and from their words, their address schemes and the fields
 * of a host record. The table kKnown holds each protocol's word and scheme, and the word and
 * scheme functions search it. protocolOfRecord and applyProtocol translate between a choice and a
 * record's protocol and encryption fields.
 */
#include "shared/ConnectProtocol.h"

#include <array>
#include <cctype>

namespace tandrel {

namespace {

struct Known {
    ConnectProtocol protocol;
    std::string_view word;
    std::string_view scheme; // empty: no address names it
};

constexpr std::array<Known, 3> kKnown{{
    {ConnectProtocol::Ftp, "ftp", "ftp://"},
    // FTP with TLS required has no address of its own: "ftps://" means TLS from the first
    // byte on port 990, which is not what this is.
    {ConnectProtocol::FtpOverTls, "ftps", ""},
    {ConnectProtocol::Sftp, "sftp", "sftp://"},
}};

// Only the text is lowered, so the prefix must be given in lower case, as every scheme in kKnown
// is.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

std::int32_t defaultPort(ConnectProtocol protocol) {
    // FTP with TLS required uses the FTP port, 21.
    return protocol == ConnectProtocol::Sftp ? kSftpPort : kFtpPort;
}

std::string_view protocolWord(ConnectProtocol protocol) {
    for (const Known& k : kKnown)
        if (k.protocol == protocol)
            return k.word;
    // Reached when no table entry matches; such a value reads as "ftp".
    return "ftp";
}

std::optional<ConnectProtocol> protocolFromWord(std::string_view word) {
    // The match is exact and case-sensitive, so "FTPS" gives nothing.
    for (const Known& k : kKnown)
        if (word == k.word)
            return k.protocol;
    return std::nullopt;
}

std::optional<AddressScheme> addressScheme(std::string_view text) {
    for (const Known& k : kKnown)
        if (!k.scheme.empty() && startsWithNoCase(text, k.scheme))
            return AddressScheme{k.protocol, k.scheme.size()};
    return std::nullopt;
}

ConnectProtocol protocolOfRecord(const ThostInfo& info) {
    if (info.protocol == Protocol::Sftp)
        return ConnectProtocol::Sftp;
    return info.encryption == Encryption::Required ? ConnectProtocol::FtpOverTls
                                                   : ConnectProtocol::Ftp;
}

void applyProtocol(ThostInfo& info, ConnectProtocol protocol) {
    switch (protocol) {
    case ConnectProtocol::Sftp:
        info.protocol = Protocol::Sftp;
        return;
    case ConnectProtocol::FtpOverTls:
        info.protocol = Protocol::Ftp;
        info.encryption = Encryption::Required;
        return;
    case ConnectProtocol::Ftp:
        info.protocol = Protocol::Ftp;
        // Any other encryption choice is left as it is.
        if (info.encryption == Encryption::Required)
            info.encryption = Encryption::WhenOffered;
        return;
    }
}

} // namespace tandrel
