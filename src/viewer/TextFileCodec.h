#pragma once
// The editor's text model without any widget: how the bytes of a file become the text shown
// and how that text becomes bytes again.
//
// A file is read as UTF-8 when its bytes are valid UTF-8 (a leading byte order mark is taken
// off and remembered), otherwise as Latin-1, where every byte is one character, so whatever
// the file holds (an old 8-bit code page, stray binary) comes back byte for byte. Line breaks
// of every kind are read as one break; a save writes the file's own kind of break, in its own
// encoding, and adds no break after the last line. A shell script edited on a Unix server
// must still run after a one-character change.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tandrel::viewer {

// Larger files would make the text box crawl and take several times their size in memory.
inline constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// The text box lays out a line as a whole, at some 40 bytes and a microsecond per character:
// a file of one 50 MB line would cost 2 GB before anything shows. This keeps a line below
// about 45 MB and a second.
inline constexpr qint64 kMaxLineChars = 1024 * 1024;

// The length in characters of the longest line of `text` (lines split at '\n').
qint64 longestLine(const QString& text);

enum class TextEncoding { Utf8, Latin1 };
enum class LineEnd { Lf, CrLf, Cr };

// How a file writes its text. The default is what a new file gets.
struct TextFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false; // UTF-8 only
    // A file that mixes kinds of break is saved with the kind it has most of (the first one
    // met on a tie); a file without any break gets LF.
    LineEnd lineEnd = LineEnd::Lf;
    bool operator==(const TextFormat&) const = default;
};

struct DecodedText {
    // Lines joined with '\n', the text box's own line separator.
    QString text;
    // The bytes hold a NUL: no text file. It is shown (each NUL as U+FFFD) but must
    // never be written back, since the text no longer says what the bytes were.
    bool readOnly = false;
    TextFormat format;
};

DecodedText decodeText(const QByteArray& bytes);

// The first character of `text` that `encoding` can't write (for Latin-1 one without a byte,
// for UTF-8 half a surrogate pair), with its place.
struct UnencodableChar {
    QString character;
    int line = 0; // from 1
};
std::optional<UnencodableChar> findUnencodable(const QString& text, TextEncoding encoding);

// The bytes to save: '\n' becomes the format's break, the rest is encoded as the format says.
// `text` must pass findUnencodable for the format's encoding.
QByteArray encodeText(const QString& text, const TextFormat& format);

struct ReadResult {
    DecodedText decoded;
    QString error; // "" when the file was read
};
ReadResult readTextFile(const QString& path);

// Writes through a temporary file in the same folder that replaces `path` only when it was
// written completely: a full disk or a folder without write access leaves the file as it was.
// Returns "" on success, else why the file could not be written.
QString writeTextFile(const QString& path, const QString& text, const TextFormat& format);

} // namespace tandrel::viewer
