#pragma once
// The editor's text model without any widget: how the bytes of a file become the text shown
// and how that text becomes bytes again.
//
// Every byte is one Latin-1 character, so whatever the file holds (UTF-8, an old 8-bit code
// page, stray binary) comes back byte for byte when it is saved. Line breaks of every kind are
// read as one break and written as CR LF, without a break after the last line.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tandrel::viewer {

// Larger files would make the text box crawl and take several times their size in memory.
inline constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

struct DecodedText {
    // Lines joined with '\n', the text box's own line separator.
    QString text;
    // The bytes hold a NUL: no text file. It is shown (each NUL as U+FFFD) but must
    // never be written back, since the text no longer says what the bytes were.
    bool readOnly = false;
};

DecodedText decodeText(const QByteArray& bytes);

// The first character of `text` that has no Latin-1 byte, with its place.
struct UnencodableChar {
    QString character;
    int line = 0; // from 1
};
std::optional<UnencodableChar> findUnencodable(const QString& text);

// The bytes to save: '\n' becomes CR LF, every other character its Latin-1 byte. `text` must
// pass findUnencodable.
QByteArray encodeText(const QString& text);

struct ReadResult {
    DecodedText decoded;
    QString error; // "" when the file was read
};
ReadResult readTextFile(const QString& path);

// Writes through a temporary file in the same folder that replaces `path` only when it was
// written completely: a full disk or a folder without write access leaves the file as it was.
// Returns "" on success, else why the file could not be written.
QString writeTextFile(const QString& path, const QString& text);

} // namespace tandrel::viewer
