// The user's log files: owner-only, appended to across sessions, every line behind its time,
// no password, and a file that can't be written reported once.
#include "shared/LogFile.h"
#include "shared/Trace.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace tandrel;
namespace fs = std::filesystem;

namespace {

// Splits on '\n' only, so any '\r' the log wrote would stay visible at the end of a line.
std::vector<std::string> linesOf(const fs::path& file) {
    std::istringstream in(testsupport::readFile(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "2004-05-06 13:07:09 " in front, then the text.
std::string textBehindTime(const std::string& line) {
    // The line must start with a date, a time to the second and one blank; a line without them
    // comes back marked so a failed comparison shows the raw line.
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
    std::smatch m;
    return std::regex_match(line, m, stamped) ? m[1].str() : "<no time stamp: " + line + ">";
}

TEST(LogFile, CreatedOwnerOnlyAndAppendedToByEverySession) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "messages.txt";
    const mode_t oldMask = ::umask(0); // a lax umask must not open the log to others
    {
        LogFile first("message log", file.string());
        EXPECT_EQ(first.append("220 Ready."), std::nullopt);
        EXPECT_EQ(first.append("USER joe"), std::nullopt);
    }
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the permission bits are compared, because st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second LogFile on the same path must add to the two existing lines rather than truncate
    // them.
    LogFile second("message log", file.string());
    EXPECT_EQ(second.append("two\nlines\r\nin one"), std::nullopt);

    const auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 3u) << testsupport::readFile(file);
    EXPECT_EQ(textBehindTime(lines[0]), "220 Ready.");
    EXPECT_EQ(textBehindTime(lines[1]), "USER joe");
    // CR and LF each became one blank, hence two blanks where CR LF stood; one append stays one
    // line.
    EXPECT_EQ(textBehindTime(lines[2]), "two lines  in one");
}

TEST(LogFile, NeverHoldsAPassword) {
    struct Row {
        const char* shown;
        const char* written;
    };
    // A PASS command in any letter case is written with everything after it replaced by seven
    // asterisks; PASSIVE and replies that mention Password stay as they are.
    const Row rows[] = {
        {"PASS secret", "PASS *******"},
        {"pass Secret", "PASS *******"},
        {"PASS ", "PASS *******"},
        {"PASS *******", "PASS *******"},
        {"PASS ******* and more", "PASS *******"},
        {"USER joe", "USER joe"},
        {"331 Password required for joe.", "331 Password required for joe."},
        {"PASSIVE mode", "PASSIVE mode"},
    };
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "log.txt";
    LogFile log("message log", file.string());
    for (const Row& row : rows)
        log.append(row.shown);
    const auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), std::size(rows));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(textBehindTime(lines[i]), rows[i].written) << rows[i].shown;
}

TEST(LogFile, AFileThatCannotBeWrittenIsReportedOnceAndNothingElseIsTouched) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "elsewhere.txt";
    testsupport::writeFile(target, "keep\n");
    fs::create_symlink(target, dir.path() / "link.txt");
    fs::create_directory(dir.path() / "folder");
    struct Row {
        fs::path path;
        const char* reason;
    };
    // Three ways opening can fail: a missing parent folder, a folder in the file's place, and a
    // symbolic link, which is refused rather than written through.
    const Row rows[] = {
        {dir.path() / "missing" / "log.txt", "No such file or directory"},
        {dir.path() / "folder", "Is a directory"},
        {dir.path() / "link.txt", "symbolic link"},
    };
    for (const Row& row : rows) {
        LogFile log("transfer log", row.path.string());
        const auto error = log.append("first");
        ASSERT_TRUE(error.has_value()) << row.path;
        // rfind from position 0 returns 0 only when the message starts with this prefix, which
        // names the log and its path.
        EXPECT_EQ(error->rfind("Cannot write the transfer log file " + row.path.string() + ": ", 0),
                  0u)
            << *error;
        EXPECT_NE(error->find(row.reason), std::string::npos) << *error;
        // The second append gives no error, so the failure is reported once per LogFile.
        EXPECT_EQ(log.append("second"), std::nullopt) << row.path;
    }
    // The link target is unchanged and the missing folder was not created, so the failed opens
    // wrote nowhere.
    EXPECT_EQ(testsupport::readFile(target), "keep\n");
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(TransferSink, GetsEveryTransferLineAndNothingElse) {
    std::vector<std::string> got;
    // Only the second argument of a two-argument debugTrace reaches the sink, whether the first is
    // empty or not; a one-argument call does not.
    Trace::instance().setTransferSink([&](const std::string& line) { got.push_back(line); });
    debugTrace("a debug line");
    debugTrace({}, "[0]: upload a.txt");
    debugTrace("both", "[0]: download b.txt");
    // An empty function detaches the sink, so the next transfer line is not collected.
    Trace::instance().setTransferSink({});
    debugTrace({}, "[0]: after the sink went");
    EXPECT_EQ(got, (std::vector<std::string>{"[0]: upload a.txt", "[0]: download b.txt"}));
}

} // namespace
