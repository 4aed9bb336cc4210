#pragma once
// The three ways the user can reach a server: FTP (TLS when the server offers it), FTP with
// TLS required, and SFTP. What is stored keeps its older shape: a host record holds the
// protocol ("Protocol", none in a record from before SFTP, which is FTP) and, for FTP, its
// encryption choice; the hand-over and link files carry the choice as a word.

#include "shared/HostInfo.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tandrel {

enum class ConnectProtocol { Ftp, FtpOverTls, Sftp };

inline constexpr std::int32_t kFtpPort = 21;
inline constexpr std::int32_t kSftpPort = 22;

std::int32_t defaultPort(ConnectProtocol protocol);

// "ftp", "ftps", "sftp": the words of the hand-over and of link files.
std::string_view protocolWord(ConnectProtocol protocol);
std::optional<ConnectProtocol> protocolFromWord(std::string_view word);

// The protocol an address names by its scheme ("ftp://", "sftp://", any case), and how long
// that scheme is; nothing for any other text.
struct AddressScheme {
    ConnectProtocol protocol;
    std::size_t length;
};
std::optional<AddressScheme> addressScheme(std::string_view text);

// What a host record amounts to.
ConnectProtocol protocolOfRecord(const ThostInfo& info);
// Makes the record say `protocol`: SFTP; FTP with TLS required; or FTP, which keeps a record's
// "plain FTP only" and turns "required" back into "when offered".
void applyProtocol(ThostInfo& info, ConnectProtocol protocol);

} // namespace tandrel
