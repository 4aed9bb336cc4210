#include "viewer/TextFileCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace tandrel::viewer {

namespace {

// A NUL put into the text box would vanish or cut the line short. The replacement character
// is in nearly every font, unlike the control pictures, which most show as an empty box.
constexpr char16_t kShownNul = 0xfffd;

constexpr QByteArrayView kUtf8Bom("\xef\xbb\xbf");

// The kind of break the file has most of; the first one met wins a tie, LF when there is none.
LineEnd chooseLineEnd(const int (&counts)[3], const LineEnd (&metOrder)[3], int met) {
    LineEnd chosen = LineEnd::Lf;
    int most = 0;
    for (int i = 0; i < met; ++i) {
        const int count = counts[static_cast<int>(metOrder[i])];
        if (count > most) {
            most = count;
            chosen = metOrder[i];
        }
    }
    return chosen;
}

QString breakText(LineEnd lineEnd) {
    switch (lineEnd) {
    case LineEnd::CrLf:
        return QStringLiteral("\r\n");
    case LineEnd::Cr:
        return QStringLiteral("\r");
    case LineEnd::Lf:
        break;
    }
    return QStringLiteral("\n");
}

} // namespace

DecodedText decodeText(const QByteArray& bytes) {
    DecodedText out;
    // Valid UTF-8 is what nearly every text on this platform is; the test is whether its
    // characters give back exactly these bytes (no replacement character stood in anywhere).
    const bool bom = bytes.startsWith(kUtf8Bom);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? kUtf8Bom.size() : 0);
    QString text = QString::fromUtf8(body);
    if (QByteArrayView(text.toUtf8()) == body) {
        out.format.encoding = TextEncoding::Utf8;
        out.format.byteOrderMark = bom;
    } else {
        text = QString::fromLatin1(bytes);
        out.format.encoding = TextEncoding::Latin1;
    }
    // Breaks and NULs rewritten in place: a file may have tens of millions of characters, and
    // the text only gets shorter.
    int counts[3] = {0, 0, 0};
    LineEnd metOrder[3] = {};
    int met = 0;
    auto note = [&](LineEnd kind) {
        if (counts[static_cast<int>(kind)]++ == 0)
            metOrder[met++] = kind;
    };
    QChar* to = text.data();
    const QChar* from = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i].unicode();
        if (c == u'\r') {
            if (i + 1 < n && from[i + 1] == u'\n') {
                ++i;
                note(LineEnd::CrLf);
            } else {
                note(LineEnd::Cr);
            }
            *to++ = QLatin1Char('\n');
        } else if (c == u'\n') {
            note(LineEnd::Lf);
            *to++ = QLatin1Char('\n');
        } else if (c == 0) {
            out.readOnly = true;
            *to++ = QChar(kShownNul);
        } else {
            *to++ = from[i];
        }
    }
    text.truncate(to - text.constData());
    out.text = std::move(text);
    out.format.lineEnd = chooseLineEnd(counts, metOrder, met);
    return out;
}

std::optional<UnencodableChar> findUnencodable(const QString& text, TextEncoding encoding) {
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (encoding == TextEncoding::Latin1 && c.unicode() > 0xff) {
            // A character outside the first plane is two code units; name it whole.
            const qsizetype len = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            return UnencodableChar{text.mid(i, len), line};
        } else if (encoding == TextEncoding::Utf8 && c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else
                return UnencodableChar{QString(c), line};
        }
    }
    return std::nullopt;
}

QByteArray encodeText(const QString& text, const TextFormat& format) {
    QString withBreaks = text;
    if (format.lineEnd != LineEnd::Lf)
        withBreaks.replace(QLatin1Char('\n'), breakText(format.lineEnd));
    if (format.encoding == TextEncoding::Latin1)
        return withBreaks.toLatin1();
    QByteArray out = withBreaks.toUtf8();
    if (format.byteOrderMark)
        out.prepend(kUtf8Bom);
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
    if (const qint64 longest = longestLine(result.decoded.text); longest > kMaxLineChars) {
        result.decoded = {};
        result.error = QStringLiteral("The file has a line of %1 characters, too long for "
                                      "Tandpeek (at most %2 characters a line).")
                           .arg(longest)
                           .arg(kMaxLineChars);
    }
    return result;
}

qint64 longestLine(const QString& text) {
    qint64 longest = 0;
    qint64 start = 0;
    for (;;) {
        const qint64 end = text.indexOf(QLatin1Char('\n'), start);
        longest = std::max(longest, (end < 0 ? text.size() : end) - start);
        if (end < 0)
            return longest;
        start = end + 1;
    }
}

QString writeTextFile(const QString& path, const QString& text, const TextFormat& format) {
    QSaveFile file(path);
    // Writing in place when the folder refuses the temporary file would lose the file on a
    // full disk; better to refuse the save and keep both the file and the text.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = encodeText(text, format);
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
