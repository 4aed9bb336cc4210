// The parser against what real servers print: a folder, files, a link, a sparse file past
// 4 GiB, a name with blanks and a file old enough to be shown with its year only.

#include "core/engine/ListingParser.h"
#include "platform/net/TcpClient.h"
#include "support/FtpServers.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

using namespace platform::net;
using namespace tandrel;
using namespace testsupport;
namespace fs = std::filesystem;

using testsupport::writeFile;

namespace {

// 5 << 30 is 5368709120 bytes (5 GiB), which is more than a 32-bit size can hold.
constexpr std::int64_t kSparseBytes = 5LL << 30;

// Returns the first line of a reply; for a multi-line reply such as "211-Features:" it reads on
// until a line starting with "211 " and discards the lines in between.
std::string reply(TcpClient& control) {
    std::string line = control.readLine(5000);
    if (line.size() >= 4 && line[3] == '-') {
        const std::string end = line.substr(0, 3) + " ";
        for (std::string next = line; next.rfind(end, 0) != 0;)
            next = control.readLine(5000);
    }
    return line;
}

std::string command(TcpClient& control, const std::string& text) {
    control.writeLine(text);
    return reply(control);
}

// LIST of the login folder over a passive data connection, split into lines.
std::vector<std::string> fetchList(const FtpServer& server) {
    // A wrong greeting or login code is recorded as a failure, but the exchange carries on.
    TcpClient control;
    control.connect(server.host(), server.port(), 5000);
    EXPECT_EQ(reply(control).substr(0, 3), "220");
    EXPECT_EQ(command(control, "USER " + server.user()).substr(0, 3), "331");
    EXPECT_EQ(command(control, "PASS " + server.password()).substr(0, 3), "230");
    const std::string pasv = command(control, "PASV");
    unsigned h1 = 0, h2 = 0, h3 = 0, h4 = 0, p1 = 0, p2 = 0;
    const auto open = pasv.find('(');
    // Without a parenthesised list of six numbers the reply cannot be used, so the test fails and
    // returns no lines.
    if (open == std::string::npos || std::sscanf(pasv.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h1,
                                                 &h2, &h3, &h4, &p1, &p2) != 6) {
        ADD_FAILURE() << pasv;
        return {};
    }
    TcpClient data;
    data.connect("127.0.0.1", static_cast<std::uint16_t>(p1 * 256 + p2), 5000);
    // The data connection is opened before LIST is sent, and LIST must be answered with a
    // preliminary 1xx reply.
    EXPECT_EQ(command(control, "LIST").substr(0, 1), "1");
    std::string text;
    data.receiveTo([&](const char* d, std::size_t n) { text.append(d, n); });
    // After the data connection has delivered the listing, the control connection must report 226.
    EXPECT_EQ(reply(control).substr(0, 3), "226");
    command(control, "QUIT");

    std::vector<std::string> lines;
    // Splits on LF, drops a trailing CR and skips empty lines; a last line without LF is still
    // taken.
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

time_t utcTime(int year, int month, int day, int hour) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    // timegm reads the fields as universal time, so 2003-01-06 12:00 is the same instant whatever
    // the machine's zone.
    return timegm(&t);
}

// The way a listing shows a recent modification time: this year, to the minute. Servers print
// either universal or local time, so both are accepted.
std::set<std::string> recentDates(const fs::path& path, int year) {
    struct stat st {};
    // lstat gives the link's own time, not that of plain.txt.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    std::set<std::string> dates;
    for (auto convert : {&gmtime_r, &localtime_r}) {
        std::tm t{};
        convert(&st.st_mtime, &t);
        char text[32];
        // The given year is printed instead of the file's year, because a recent entry's listing
        // line carries no year and the parser fills it in; the set holds one text when universal
        // and local time agree, two otherwise.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min);
        dates.insert(text);
    }
    return dates;
}

struct Expected {
    EntryKind kind;
    std::string linkTarget;
    // The relative target "plain.txt" given to create_symlink is what the parser must report for
    // "link".
    std::int64_t bytes; // ignored for folders and links, whose sizes are the server's business
    char typeLetter;    // first letter of the permissions
    std::set<std::string> dates;
};

} // namespace

TEST(ListingCapture, EachServersLinesParseToTheirRows) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<FtpServer>()>>> servers =
        {
            {"pyftpdlib", [] { return std::make_unique<PyFtpServer>(); }},
            {"vsftpd", [] { return std::make_unique<VsftpdServer>(); }},
        };
    // The same year goes to the expected dates and to the parser, so both fill a recent entry's
    // year alike.
    const int year = currentLocalYear();
    for (const auto& [serverName, make] : servers) {
        SCOPED_TRACE(serverName);
        auto server = make();
        const fs::path root = server->root().path();
        fs::create_directory(root / "pub");
        writeFile(root / "plain.txt", "hello world");
        fs::create_symlink("plain.txt", root / "link");
        writeFile(root / "sparse.bin", "");
        // resize_file makes the file 5 GiB long without writing its bytes.
        fs::resize_file(root / "sparse.bin", kSparseBytes);
        writeFile(root / "name with  blanks.txt", "abc");
        writeFile(root / "old.txt", "12345");
        const time_t old = utcTime(2003, 1, 6, 12);
        // A 2003 time makes the servers print the year instead of the time of day.
        const utimbuf times{old, old};
        ASSERT_EQ(utime((root / "old.txt").c_str(), &times), 0);

        const auto file = EntryKind::File;
        std::map<std::string, Expected> expected = {
            {"pub", {EntryKind::Folder, "", 0, 'd', recentDates(root / "pub", year)}},
            {"plain.txt", {file, "", 11, '-', recentDates(root / "plain.txt", year)}},
            {"link", {EntryKind::Link, "plain.txt", 0, 'l', recentDates(root / "link", year)}},
            {"sparse.bin", {file, "", kSparseBytes, '-', recentDates(root / "sparse.bin", year)}},
            {"name with  blanks.txt",
             {file, "", 3, '-', recentDates(root / "name with  blanks.txt", year)}},
            {"old.txt", {file, "", 5, '-', {"2003-01-06 12.00"}}},
        };

        const std::vector<std::string> lines = fetchList(*server);
        std::string shown;
        for (const auto& line : lines)
            shown += line + "\n";
        SCOPED_TRACE("listing:\n" + shown);

        // Lines are split by isDirectoryLine into the two lists that buildListing takes.
        std::vector<std::string> folderLines, fileLines;
        for (const auto& line : lines) {
            (isDirectoryLine(line) ? folderLines : fileLines).push_back(line);
            const auto row = ParseFTPListItem(line, year, LineTrace::Off);
            ASSERT_TRUE(row.has_value()) << line;
            const auto want = expected.find(row->name);
            ASSERT_NE(want, expected.end()) << line;
            const Expected& e = want->second;
            EXPECT_EQ(row->kind, e.kind) << line;
            EXPECT_EQ(row->linkTarget, e.linkTarget) << line;
            EXPECT_EQ(permissionsText(*row).size(), 10u) << line;
            EXPECT_EQ(row->permissions.front(), e.typeLetter) << line;
            const std::string date = listingDateText(row->time);
            EXPECT_EQ(e.dates.count(date), 1u) << line << " -> " << date;
            if (e.kind == EntryKind::File) {
                EXPECT_EQ(row->size, e.bytes) << line;
            }
            // Erasing each found name makes a second line with the same name fail the lookup, and
            // leaves only unlisted names for the loop below.
            expected.erase(want);
        }
        for (const auto& [name, e] : expected)
            ADD_FAILURE() << "not listed: " << name;

        const Listing listing = buildListing(folderLines, fileLines, year);
        ASSERT_EQ(listing.count(), 6);
        EXPECT_EQ(listing.row(0).name, "pub");
        EXPECT_TRUE(listing.isFolder(0));
        // The lookup by "LINK" must find the entry named "link".
        EXPECT_TRUE(listing.isLink(listing.getDirListID("LINK")));
        // At least 5368709120 + 11 + 3 + 5 = 5368709139 bytes; "at least", since the sizes the
        // servers report for the folder and the link may be added too.
        EXPECT_GE(listing.totalSize(), static_cast<std::uint64_t>(kSparseBytes) + 11 + 3 + 5);
        // The server's log is added once per server, only when something in this run has failed.
        if (HasFailure())
            ADD_FAILURE() << "server log:\n" << server->log();
    }
}
