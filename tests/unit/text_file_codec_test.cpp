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

TEST(TextFileCodec, SavesWhatItReadWithCrLfBreaksAndNoExtraFinalBreak) {
    struct Case {
        const char* name;
        std::string file;
        std::string saved;
    };
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"lf", "one\ntwo", "one\r\ntwo"},
        {"cr", "one\rtwo\r", "one\r\ntwo\r\n"},
        // CR CR LF is two breaks; LF CR is two as well.
        {"mixed", "a\r\r\nb\n\rc", "a\r\n\r\nb\r\n\r\nc"},
        {"empty", "", ""},
        {"only breaks", "\n\n", "\r\n\r\n"},
        {"high bytes", "caf\xe9 \xa0\x80\x9f\xff\n" + everyPlainByte(),
         "caf\xe9 \xa0\x80\x9f\xff\r\n" + everyPlainByte()},
    };
    testsupport::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tmp.path() / "f.txt";
        writeFile(file, c.file);
        const ReadResult read = readTextFile(qpath(file));
        ASSERT_EQ(read.error, QString());
        EXPECT_FALSE(read.decoded.readOnly);
        EXPECT_FALSE(read.decoded.text.contains(QLatin1Char('\r')));
        EXPECT_EQ(writeTextFile(qpath(file), read.decoded.text), QString());
        EXPECT_EQ(readFile(file), c.saved);
    }
}

TEST(TextFileCodec, NulBytesMakeTheTextReadOnlyButKeepWhatFollows) {
    const DecodedText d = decodeText(QByteArray("ab\0cd\r\nef", 9));
    EXPECT_TRUE(d.readOnly);
    EXPECT_EQ(d.text, QStringLiteral("ab\ufffdcd\nef"));
    EXPECT_FALSE(decodeText("abc\r\n").readOnly);
}

TEST(TextFileCodec, NamesTheFirstCharacterThatHasNoByte) {
    EXPECT_FALSE(findUnencodable(QStringLiteral("caf\u00e9\n\u00ff")).has_value());
    const auto euro = findUnencodable(QStringLiteral("a\nb \u20ac c\u2603"));
    ASSERT_TRUE(euro.has_value());
    EXPECT_EQ(euro->character, QStringLiteral("\u20ac"));
    EXPECT_EQ(euro->line, 2);
    const auto face = findUnencodable(QStringLiteral("x\U0001F600"));
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->character, QStringLiteral("\U0001F600"));
}

TEST(TextFileCodec, ReadAndWriteFailuresAreReportedAndChangeNothing) {
    testsupport::TempDir tmp;
    EXPECT_NE(readTextFile(qpath(tmp.path() / "missing.txt")).error, QString());
    EXPECT_NE(readTextFile(qpath(tmp.path())).error, QString());
    // A folder that is gone: the temporary file can't be made, so nothing is written.
    EXPECT_NE(writeTextFile(qpath(tmp.path() / "gone" / "f.txt"), QStringLiteral("x")), QString());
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

    EXPECT_EQ(writeTextFile(qpath(link), QStringLiteral("#!/bin/sh\necho hi")), QString());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(script), "#!/bin/sh\r\necho hi");
    EXPECT_EQ(fs::status(script).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

} // namespace
