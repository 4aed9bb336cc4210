/*
 * Tests platform::readStamp, which scans a file's bytes for a marker followed by a four-part
 * dotted version and returns the first well-formed one, or an empty string. Test files are written
 * into a TempDir, and the last test reads a built program.
 */
#include "platform/version/Version.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

// Every call writes the same path, so each case overwrites the file left by the previous one.
std::string fileWith(const testsupport::TempDir& dir, const std::string& bytes) {
    const std::string path = dir.str() + "/bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(ReadStamp, FindsTheFirstWellFormedStamp) {
    testsupport::TempDir tmp;
    // Joining the marker at run time keeps the whole marker text out of this test program's own
    // bytes.
    const std::string m = std::string("TANDREL-") + "FILEVERSION:";
    // Placing the marker 5 or 25 bytes before offset 65536 makes the marker or its version
    // straddle that offset.
    const std::string padding(200000, '\x7f'); // stamps cross the reader's chunks
    const struct {
        std::string bytes;
        const char* version;
    } cases[] = {
        {std::string("\0\1ELF", 4) + m + "1.2.0.0" + std::string(1, '\0'), "1.2.0.0"},
        {m + std::string(1, '\0') + m + "1.2" + std::string(1, '\0') + m + "10.20.30.40x",
         "10.20.30.40"},
        {padding.substr(0, 65536 - 5) + m + "3.4.5.6" + padding, "3.4.5.6"},
        {padding.substr(0, 65536 - 25) + m + "7.8.9.1", "7.8.9.1"},
        {m + "1..2.3", ""},
        {"no stamp here", ""},
        {"", ""},
    };
    // Other cases: a marker followed by NUL and one with only "1.2" are skipped for a later stamp,
    // a trailing "x" ends the version without spoiling it, and "1..2.3", no marker or an empty
    // file all give "".
    for (const auto& c : cases)
        EXPECT_EQ(platform::readStamp(fileWith(tmp, c.bytes)), c.version);
    EXPECT_EQ(platform::readStamp(tmp.str() + "/missing"), "");
}

TEST(ReadStamp, BuiltProgramsCarryTheirVersion) {
    // This checks only the shape of four dot-separated numbers, not a particular version.
    const std::string v = platform::readStamp(testsupport::programPath("tandrel-setup"));
    EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << v;
}
