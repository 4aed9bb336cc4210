#include "launcher/ClipboardParse.h"

#include <QRegularExpression>
#include <QStringList>

namespace tandrel::launcher {

const std::array<QString, 3>& advert1Trailers() {
    static const std::array<QString, 3> trailers = {
        QStringLiteral(u"\u00AB~{Polaris IRC 2001}~\u00BB"),
        QStringLiteral(u"\u00AB~{Polaris SE}~\u00BB"),
        QStringLiteral(u"\u00AB~{Polaris IRC}~\u00BB"),
    };
    return trailers;
}

const QString& advert2Trailer() {
    // The bytes 5B 20 A7 EE 4D DE 4C C9 20 A7 C7 AE CD DE 54 20 5D of the Latin-1 code page.
    static const QString trailer =
        QStringLiteral(u"[ \u00A7\u00EEM\u00DEL\u00C9 \u00A7\u00C7\u00AE\u00CD\u00DET ]");
    return trailer;
}

namespace {

// Walks an advert line: fields end at a blank, and the character just before that blank is the
// advert's separator (a comma), which is not part of the value.
class AdvertReader {
public:
    explicit AdvertReader(const QString& text) : rest_(text) {}

    void skip(int count) { rest_ = rest_.mid(count).trimmed(); }

    // A line that lacks the blank gives an empty field and keeps its text for the next step.
    QString takeField() {
        const qsizetype blank = rest_.indexOf(u' ');
        if (blank < 0)
            return {};
        QString field = rest_.left(std::max<qsizetype>(blank - 1, 0));
        rest_ = rest_.mid(blank).trimmed();
        return field;
    }

    // The last field is cut the same way but leaves nothing to read after it.
    QString lastField() const {
        const qsizetype blank = rest_.indexOf(u' ');
        return blank < 0 ? QString() : rest_.left(std::max<qsizetype>(blank - 1, 0));
    }

private:
    QString rest_;
};

struct AdvertLayout {
    int beforeHost, beforePort, beforeUser, beforePassword;
};

ConnectFields parseAdvert(const QString& text, AdvertLayout layout) {
    AdvertReader r(text);
    ConnectFields f;
    r.skip(layout.beforeHost);
    f.host = r.takeField();
    r.skip(layout.beforePort);
    f.port = r.takeField();
    r.skip(layout.beforeUser);
    f.username = r.takeField();
    r.skip(layout.beforePassword);
    f.password = r.lastField();
    return f;
}

} // namespace

ConnectFields parseClipAdvert1(const QString& text) {
    return parseAdvert(text, {22, 6, 7, 10});
}

ConnectFields parseClipAdvert2(const QString& text) {
    return parseAdvert(text, {5, 7, 8, 11});
}

bool isServerAddress(const QString& text) {
    return addressScheme(text.left(8).toStdString()).has_value();
}

ConnectFields parseAddress(const QString& text) {
    ConnectFields f;
    const auto scheme = addressScheme(text.left(8).toStdString());
    const ConnectProtocol protocol = scheme ? scheme->protocol : ConnectProtocol::Ftp;
    f.protocol = protocol;
    const QString defaultPortText = QString::number(defaultPort(protocol));
    QString rest = text.mid(scheme ? static_cast<qsizetype>(scheme->length) : 6);
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0) {
        const QString user = rest.left(at);
        rest = rest.mid(at + 1);
        const qsizetype colon = user.indexOf(u':');
        f.username = colon < 0 ? user : user.left(colon);
        f.password = colon < 0 ? QString() : user.mid(colon + 1);
    } else {
        f.username = QStringLiteral("anonymous");
        f.password = QString::fromLatin1(kDefaultAnonymousPassword);
    }
    QString folder;
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        // Whatever follows the last "/" names a file; the session opens the folder holding it.
        folder = rest.mid(slash, rest.lastIndexOf(u'/') - slash + 1);
        rest = rest.left(slash);
    }
    f.folder = folder;
    // An IPv6 address comes in brackets (RFC 3986), its colons are not the port's.
    const qsizetype close = rest.startsWith(u'[') ? rest.indexOf(u']') : -1;
    if (close > 0) {
        f.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        f.port = after.startsWith(u':') ? after.mid(1) : defaultPortText;
        return f;
    }
    const qsizetype colon = rest.indexOf(u':');
    f.host = colon < 0 ? rest : rest.left(colon);
    f.port = colon < 0 ? defaultPortText : rest.mid(colon + 1);
    return f;
}

std::optional<ConnectFields> parseClipboardText(const QString& text) {
    for (const QString& trailer : advert1Trailers())
        if (text.endsWith(trailer))
            return parseClipAdvert1(text);
    if (text.endsWith(advert2Trailer()))
        return parseClipAdvert2(text);
    if (isServerAddress(text))
        return parseAddress(text);
    return std::nullopt;
}

QString clipboardLine(const QString& clipboardText) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = clipboardText.split(lineBreak);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            return line;
    return {};
}

} // namespace tandrel::launcher
