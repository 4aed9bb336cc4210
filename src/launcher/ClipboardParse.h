#pragma once
// Connection details found in text the user copied: an ftp:// address, or one of the two FTP
// advert lines that IRC clients paste. Plain functions, so every case can be tried without a
// clipboard.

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
    bool operator==(const ConnectFields&) const = default;
};

// The advert lines end with these trailers, compared exactly.
const std::array<QString, 3>& advert1Trailers();
const QString& advert2Trailer();

ConnectFields parseClipAdvert1(const QString& text);
ConnectFields parseClipAdvert2(const QString& text);
ConnectFields parseFtpUrl(const QString& text);

// The monitor's choice between the three forms; nothing for any other text.
std::optional<ConnectFields> parseClipboardText(const QString& text);

// The one line of a clipboard text that the monitor looks at: the first line that is not
// blank, without its line break. Adverts and addresses are single lines; a copied paragraph
// usually starts with the address the user meant.
QString clipboardLine(const QString& clipboardText);

} // namespace tandrel::launcher
