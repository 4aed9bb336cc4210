// The editor's file round trip: what comes back from disk after a load and an unchanged save.
#include "support/TestSupport.h"
#include "viewer/TextFileCodec.h"

#include <gtest/gtest.h>
#include <string>

using namespace tandrel::viewer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Every byte but NUL, CR and LF, in order: all of them must come back as they were.
std::string everyPlainByte() {
    std::string out;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            out += static_cast<char>(b);
    return out;
}

// What the user sees of a file's bytes, and the bytes a save writes after one small edit: only
// the edited characters change, whatever the file's encoding and line breaks.
TEST(TextFileCodec, ASaveAfterAnEditChangesOnlyTheEditedBytes) {
    struct Case {
        const char* name;
        std::string file;
        QString shown;
        // What the user changes: `before` (the first occurrence) becomes `after`.
        QString before, after;
        std::string saved;
        // One kind of break for all (those of the file can't all be kept).
        bool mixedBreaks = false;
    };
    const Case cases[] = {
        {"shell script keeps LF", "#!/bin/sh\necho hi\n", QStringLiteral("#!/bin/sh\necho hi\n"),
         QStringLiteral("hi"), QStringLiteral("ho"), "#!/bin/sh\necho ho\n"},
        {"CR LF stays", "one\r\ntwo\r\n", QStringLiteral("one\ntwo\n"), QStringLiteral("two"),
         QStringLiteral("2"), "one\r\n2\r\n"},
        {"CR stays", "one\rtwo", QStringLiteral("one\ntwo"), QStringLiteral("one"),
         QStringLiteral("1"), "1\rtwo"},
        {"a new line gets the file's break", "a\r\nb", QStringLiteral("a\nb"), QStringLiteral("b"),
         QStringLiteral("b\nc"), "a\r\nb\r\nc"},
        {"UTF-8 is shown as UTF-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n",
         QStringLiteral("Gr\u00fc\u00dfe\n"), QStringLiteral("e\n"), QStringLiteral("e!\n"),
         "Gr\xc3\xbc\xc3\x9f"
         "e!\n"},
        {"UTF-8 takes any character", "price\n", QStringLiteral("price\n"), QStringLiteral("price"),
         QStringLiteral("price \u20ac 5 \U0001F600"), "price \xe2\x82\xac 5 \xf0\x9f\x98\x80\n"},
        {"the byte order mark stays", "\xef\xbb\xbfx\r\n", QStringLiteral("x\n"),
         QStringLiteral("x"), QStringLiteral("y"), "\xef\xbb\xbfy\r\n"},
        {"not UTF-8: Latin-1, byte for byte", "caf\xe9\n\xa0\x80\xff",
         QStringLiteral("caf\u00e9\n\u00a0\u0080\u00ff"), QStringLiteral("caf"),
         QStringLiteral("Caf"), "Caf\xe9\n\xa0\x80\xff"},
        {"every byte of a Latin-1 file", "\xe9\n" + everyPlainByte(),
         QStringLiteral("\u00e9\n") +
             QString::fromLatin1(QByteArray::fromStdString(everyPlainByte())),
         QStringLiteral("\u00e9"), QStringLiteral("e"), "e\n" + everyPlainByte()},
        {"mixed breaks: the most common one", "a\nb\r\nc\r\nd", QStringLiteral("a\nb\nc\nd"),
         QStringLiteral("d"), QStringLiteral("D"), "a\r\nb\r\nc\r\nD", true},
        // CR CR LF is two breaks (CR, CR LF), LF CR as well (LF, CR).
        {"CR CR LF and LF CR", "a\r\r\nb\n\rc", QStringLiteral("a\n\nb\n\nc"), QStringLiteral("c"),
         QStringLiteral("C"), "a\r\rb\r\rC", true},
        {"tied breaks: the first one met", "a\nb\r\nc", QStringLiteral("a\nb\nc"),
         QStringLiteral("c"), QStringLiteral("C"), "a\nb\nC", true},
        {"no break at all: LF", "abc", QStringLiteral("abc"), QStringLiteral("c"),
         QStringLiteral("c\nd"), "abc\nd"},
        {"an empty file is new: LF", "", QString(), QString(), QStringLiteral("1\n2"), "1\n2"},
    };
    testsupport::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp.path() / "f.txt";
        writeFile(file, c.file);
        const ReadResult read = readTextFile(qpath(file));
        ASSERT_EQ(read.error, QString());
        EXPECT_FALSE(read.decoded.readOnly);
        EXPECT_EQ(read.decoded.text, c.shown);

        // Saved unchanged first: every byte comes back.
        if (!c.mixedBreaks) {
            EXPECT_EQ(writeTextFile(qpath(file), read.decoded.text, read.decoded.format),
                      QString());
            EXPECT_EQ(readFile(file), c.file);
        }

        QString edited = read.decoded.text;
        const qsizetype at = c.before.isEmpty() ? 0 : edited.indexOf(c.before);
        ASSERT_GE(at, 0);
        edited.replace(at, c.before.size(), c.after);
        ASSERT_FALSE(findUnencodable(edited, read.decoded.format.encoding));
        EXPECT_EQ(writeTextFile(qpath(file), edited, read.decoded.format), QString());
        EXPECT_EQ(readFile(file), c.saved);
    }
}

TEST(TextFileCodec, NulBytesMakeTheTextReadOnlyButKeepWhatFollows) {
    const DecodedText d = decodeText(QByteArray("ab\0cd\r\nef", 9));
    EXPECT_TRUE(d.readOnly);
    EXPECT_EQ(d.text, QStringLiteral("ab\ufffdcd\nef"));
    EXPECT_FALSE(decodeText("abc\r\n").readOnly);
}

TEST(TextFileCodec, NamesTheFirstCharacterTheFileCannotHold) {
    const auto latin1 = TextEncoding::Latin1;
    EXPECT_FALSE(findUnencodable(QStringLiteral("caf\u00e9\n\u00ff"), latin1).has_value());
    const auto euro = findUnencodable(QStringLiteral("a\nb \u20ac c\u2603"), latin1);
    ASSERT_TRUE(euro.has_value());
    EXPECT_EQ(euro->character, QStringLiteral("\u20ac"));
    EXPECT_EQ(euro->line, 2);
    const auto face = findUnencodable(QStringLiteral("x\U0001F600"), latin1);
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->character, QStringLiteral("\U0001F600"));

    // UTF-8 holds every character, only half a surrogate pair has no bytes.
    const auto utf8 = TextEncoding::Utf8;
    EXPECT_FALSE(findUnencodable(QStringLiteral("\u20ac\n\U0001F600"), utf8).has_value());
    const QString half = QStringLiteral("ok\nx") + QChar(0xd83d) + QStringLiteral("y");
    const auto lone = findUnencodable(half, utf8);
    ASSERT_TRUE(lone.has_value());
    EXPECT_EQ(lone->character, QString(QChar(0xd83d)));
    EXPECT_EQ(lone->line, 2);
}

TEST(TextFileCodec, ReadAndWriteFailuresAreReportedAndChangeNothing) {
    testsupport::TempDir tmp;
    EXPECT_NE(readTextFile(qpath(tmp.path() / "missing.txt")).error, QString());
    EXPECT_NE(readTextFile(qpath(tmp.path())).error, QString());
    // A folder that is gone: the temporary file can't be made, so nothing is written.
    EXPECT_NE(writeTextFile(qpath(tmp.path() / "gone" / "f.txt"), QStringLiteral("x"), {}),
              QString());
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "gone"));
}

// Saving replaces the file by renaming a new one over it; the user must not notice that.
TEST(TextFileCodec, SaveKeepsPermissionsAndSymbolicLinks) {
    namespace fs = std::filesystem;
    testsupport::TempDir tmp;
    const auto script = tmp.path() / "run.sh";
    writeFile(script, "#!/bin/sh\n");
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const auto link = tmp.path() / "link.sh";
    fs::create_symlink("run.sh", link);

    EXPECT_EQ(writeTextFile(qpath(link), QStringLiteral("#!/bin/sh\necho hi"), {}), QString());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(script), "#!/bin/sh\necho hi");
    EXPECT_EQ(fs::status(script).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

} // namespace

// The text box needs some 40 bytes a character of its longest line: a file of one huge line is
// refused, whatever its breaks, while the same characters spread over lines are fine.
TEST(TextFileCodec, AFileWithAnOverlongLineIsRefused) {
    const std::string line(kMaxLineChars, 'x');
    std::string accents; // two bytes, one character each
    for (qint64 i = 0; i < kMaxLineChars / 2; ++i)
        accents += "\xc3\xa9";
    const struct {
        const char* what;
        std::string bytes;
        qint64 refusedLine; // 0: read
    } cases[] = {
        {"longest line allowed", line + "\n" + line, 0},
        {"one character more", line + "y", kMaxLineChars + 1},
        {"after short CR LF lines", "a\r\nb\r\n" + line + "yz\r\n", kMaxLineChars + 2},
        {"many lines", line + "\r\n" + line + "\r\n" + line, 0},
        {"UTF-8, counted in characters", std::string(kMaxLineChars / 2, 'x') + accents, 0},
    };
    testsupport::TempDir tmp;
    for (const auto& c : cases) {
        const auto file = tmp.path() / "one-line.txt";
        writeFile(file, c.bytes);
        const ReadResult read = readTextFile(qpath(file));
        EXPECT_EQ(!read.error.isEmpty(), c.refusedLine != 0)
            << c.what << ": " << read.error.toStdString();
        if (c.refusedLine) {
            EXPECT_TRUE(
                read.error.contains(QStringLiteral("line of %1 characters").arg(c.refusedLine)))
                << read.error.toStdString();
            EXPECT_TRUE(read.decoded.text.isEmpty());
        }
    }
}
