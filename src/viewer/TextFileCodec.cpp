#include "viewer/TextFileCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tandrel::viewer {

namespace {

// A NUL put into the text box would vanish or cut the line short. The replacement character
// is in nearly every font, unlike the control pictures, which most show as an empty box.
constexpr char16_t kShownNul = 0xfffd;

} // namespace

DecodedText decodeText(const QByteArray& bytes) {
    DecodedText out;
    // Written straight into the buffer: a file may have tens of millions of bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* to = text.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            if (i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            *to++ = QLatin1Char('\n');
        } else if (byte == 0) {
            out.readOnly = true;
            *to++ = QChar(kShownNul);
        } else {
            *to++ = QChar(char16_t(byte));
        }
    }
    text.truncate(to - text.constData());
    out.text = std::move(text);
    return out;
}

std::optional<UnencodableChar> findUnencodable(const QString& text) {
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c.unicode() > 0xff) {
            // A character outside the first plane is two code units; name it whole.
            const qsizetype len = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            return UnencodableChar{text.mid(i, len), line};
        }
    }
    return std::nullopt;
}

QByteArray encodeText(const QString& text) {
    QByteArray out(text.size() + text.count(QLatin1Char('\n')), Qt::Uninitialized);
    char* to = out.data();
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            *to++ = '\r';
            *to++ = '\n';
        } else {
            *to++ = static_cast<char>(c.unicode());
        }
    }
    return out;
}

ReadResult readTextFile(const QString& path) {
    ReadResult result;
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        result.error = QStringLiteral("It is a folder, not a file.");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMaxFileBytes) {
        result.error = QStringLiteral("The file is too large for Tandpeek (%1 Mb; at most %2 Mb).")
                           .arg(file.size() / (1024 * 1024))
                           .arg(kMaxFileBytes / (1024 * 1024));
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.decoded = decodeText(bytes);
    return result;
}

QString writeTextFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    // Writing in place when the folder refuses the temporary file would lose the file on a
    // full disk; better to refuse the save and keep both the file and the text.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = encodeText(text);
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace tandrel::viewer
