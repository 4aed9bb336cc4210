#pragma once
// Connection details found in text the user copied: an ftp:// or sftp:// address, or one of the
// two FTP advert lines that IRC clients paste. Plain functions, so every case can be tried without
// a clipboard.

#include "shared/ConnectProtocol.h"

#include <QString>
#include <array>
#include <optional>

namespace tandrel::launcher {

// What anonymous logins send as password (servers only ask for something shaped like a mail
// address).
inline constexpr const char* kDefaultAnonymousPassword = "guest@example.com";

struct ConnectFields {
    QString host;
    QString port;
    QString username;
    QString password;
    // Only addresses carry a folder; the adverts leave the dialog's folder box as it is.
    std::optional<QString> folder;
    // Only addresses name a protocol; the adverts leave the dialog's choice as it is.
    std::optional<ConnectProtocol> protocol;
    bool operator==(const ConnectFields&) const = default;
};

// The advert lines end with these trailers, compared exactly.
const std::array<QString, 3>& advert1Trailers();
const QString& advert2Trailer();

ConnectFields parseClipAdvert1(const QString& text);
ConnectFields parseClipAdvert2(const QString& text);
// An ftp:// or sftp:// address; the port defaults to the protocol's own.
ConnectFields parseAddress(const QString& text);
// True when `text` starts with a scheme parseAddress reads.
bool isServerAddress(const QString& text);

// The monitor's choice between the three forms; nothing for any other text.
std::optional<ConnectFields> parseClipboardText(const QString& text);

// The one line of a clipboard text that the monitor looks at: the first line that is not
// blank, without its line break. Adverts and addresses are single lines; a copied paragraph
// usually starts with the address the user meant.
QString clipboardLine(const QString& clipboardText);

} // namespace tandrel::launcher
