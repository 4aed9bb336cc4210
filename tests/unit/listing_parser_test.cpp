// Lines of LIST replies, as real servers print them and as hostile ones might, into rows.

#include "core/engine/Listing.h"
#include "shared/ShellLookup.h"
#include "shared/Trace.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tandrel;

namespace {

constexpr int kYear = 2024;

struct Row {
    std::string name, size, type, date, permissions;
    std::uint64_t bytes;
};

void expectRow(const std::string& line, const std::optional<ListingRow>& got, const Row& want) {
    ASSERT_TRUE(got.has_value()) << line;
    EXPECT_EQ(got->name, want.name) << line;
    EXPECT_EQ(got->size, want.size) << line;
    EXPECT_EQ(got->type, want.type) << line;
    EXPECT_EQ(got->date, want.date) << line;
    EXPECT_EQ(got->permissions, want.permissions) << line;
    EXPECT_EQ(got->bytes, want.bytes) << line;
}

bool traced(std::string_view fragment) {
    const auto lines = Trace::instance().debugLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

} // namespace

TEST(ParseFTPListItem, EntriesOfEachLayout) {
    const std::string folder = "File Folder";
    const std::string txt = getFileTypeDescription(".txt");
    const std::string gz = getFileTypeDescription(".gz");
    const std::string bin = getFileTypeDescription(".bin");
    const struct {
        std::string line;
        Row want;
    } cases[] = {
        // Unix, a time in this year or a year alone.
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub",
         {"pub", "4 096 ", folder, "2024-01-12 10:30", "drwxr-xr-x", 4096}},
        {"drwxr-xr-x   2 user     group        4096 Jan  6  2003 pub",
         {"pub", "4 096 ", folder, "2003-01-06 12.00", "drwxr-xr-x", 4096}},
        {"-rw-r--r--   1 user     group         512 Dec 31  9:05 README",
         {"README", "512 ", "Unknown", "2024-12-31 09:05", "-rw-r--r--", 512}},
        {"lrwxrwxrwx   1 user     group          11 Mar  3 09:07 latest -> release-1.2",
         {"latest -> release-1.2", "11 ", "Shortcut", "2024-03-03 09:07", "lrwxrwxrwx", 11}},
        {"Drwxr-xr-x   2 user     group           0 MAY 09 00:00 upper",
         {"upper", "0 ", folder, "2024-05-09 00:00", "Drwxr-xr-x", 0}},
        {"-rw-r--r--   1 user     group  5368709120 Feb 29  2020 disk image.tar.gz",
         {"disk image.tar.gz", "5 368 709 120 ", gz, "2020-02-29 12.00", "-rw-r--r--",
          5368709120ULL}},
        {"-rw-r--r--   1 user     group           3 Foo 12 10:30 odd month.txt",
         {"odd month.txt", "3 ", txt, "2024--12 10:30", "-rw-r--r--", 3}},
        // Captured from pyftpdlib.
        {"lrwxrwxrwx   1 root     root            9 Dec 12 12:44 link -> plain.txt",
         {"link -> plain.txt", "9 ", "Shortcut", "2024-12-12 12:44", "lrwxrwxrwx", 9}},
        {"-rw-r--r--   1 root     root            3 Dec 12 12:44 name with  blanks.txt",
         {"name with  blanks.txt", "3 ", txt, "2024-12-12 12:44", "-rw-r--r--", 3}},
        {"-rw-r--r--   1 root     root            5 Jan 06  2003 old.txt",
         {"old.txt", "5 ", txt, "2003-01-06 12.00", "-rw-r--r--", 5}},
        {"-rw-r--r--   1 root     root     5368709120 Dec 12 12:44 sparse.bin",
         {"sparse.bin", "5 368 709 120 ", bin, "2024-12-12 12:44", "-rw-r--r--", 5368709120ULL}},
        // Captured from vsftpd.
        {"drwxr-xr-x    2 0        0            4096 Dec 12 12:44 pub",
         {"pub", "4 096 ", folder, "2024-12-12 12:44", "drwxr-xr-x", 4096}},
        {"-rw-r--r--    1 0        0               5 Jan 06  2003 old.txt",
         {"old.txt", "5 ", txt, "2003-01-06 12.00", "-rw-r--r--", 5}},
        {"-rw-r--r--    1 0        0        5368709120 Dec 12 12:44 sparse.bin",
         {"sparse.bin", "5 368 709 120 ", bin, "2024-12-12 12:44", "-rw-r--r--", 5368709120ULL}},
        {"lrwxrwxrwx    1 0        0               9 Dec 12 12:44 link -> plain.txt",
         {"link -> plain.txt", "9 ", "Shortcut", "2024-12-12 12:44", "lrwxrwxrwx", 9}},
        // DOS (IIS): 12-hour clock, "<DIR>" instead of a size.
        {"05-06-04  02:15PM       <DIR>          docs",
         {"docs", "0 ", folder, "2004-05-06 14:15", "drwxrwxrwx", 0}},
        {"05-06-04  12:15PM       <DIR>          docs",
         {"docs", "0 ", folder, "2004-05-06 12:15", "drwxrwxrwx", 0}},
        {"05-06-04  12:15AM       <DIR>          docs",
         {"docs", "0 ", folder, "2004-05-06 12:15", "drwxrwxrwx", 0}},
        {"11-23-09  09:05am              1234567 report final.txt",
         {"report final.txt", "1 234 567 ", txt, "2009-11-23 09:05", "-rwxrwxrwx", 1234567}},
        {"01-02-10  11:59PM                    0 empty",
         {"empty", "0 ", "Unknown", "2010-01-02 23:59", "-rwxrwxrwx", 0}},
        {"12-31-99  01:00PM       <dir>          lower case dir",
         {"lower case dir", "0 ", folder, "2099-12-31 13:00", "drwxrwxrwx", 0}},
        // A four-digit year moves every later column two places right.
        {"05-06-2004  02:15PM       <DIR>          docs",
         {"docs", "0 ", folder, "2004-05-06 14:15", "drwxrwxrwx", 0}},
        {"05-06-2004  08:01AM                 2048 notes.txt",
         {"notes.txt", "2 048 ", txt, "2004-05-06 08:01", "-rwxrwxrwx", 2048}},
        // Without a group column the size sits in the group's place.
        {"-rw-r--r--   1 owner        1234 Jan 12 10:30 nogroup.txt",
         {"nogroup.txt", "1 234 ", txt, "2024-01-12 10:30", "-rw-r--r--", 1234}},
        // A size that is not a number keeps the entry with size 0.
        {"-rw-r--r--   1 user     group         12k Jan 12 10:30 kilo.txt",
         {"kilo.txt", "0 ", txt, "2024-01-12 10:30", "-rw-r--r--", 0}},
        {"-rw-r--r--   1 user  group  99999999999999999999 Jan 12 10:30 huge.txt",
         {"huge.txt", "0 ", txt, "2024-01-12 10:30", "-rw-r--r--", 0}},
        // Unsafe names are listed as sent; they are refused where they would become paths.
        {"-rw-r--r--   1 user     group           5 Jan 12 10:30 ../../etc/passwd.txt",
         {"../../etc/passwd.txt", "5 ", txt, "2024-01-12 10:30", "-rw-r--r--", 5}},
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 a/b",
         {"a/b", "4 096 ", folder, "2024-01-12 10:30", "drwxr-xr-x", 4096}},
    };
    for (const auto& c : cases)
        expectRow(c.line, ParseFTPListItem(c.line, kYear, LineTrace::Off), c.want);
}

TEST(ParseFTPListItem, LinesThatAreNoEntries) {
    const std::string binary("\x00\x01\x02\xff\xfe-\x7f\x80 abc", 13);
    const std::string lines[] = {
        "total 12",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 .",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 ..",
        "05-06-04  02:15PM       <DIR>          .",
        "",
        "d",
        "          ",
        "drwxr-xr-x",
        "drwxr-xr-x   2 user     group        4096",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30",
        "-rw-r--r--   1 user     group         512 Jan 12 10:30     ",
        "05-06-04  02:15PM       <DIR>",
        "05-06-04  02:15PM",
        "05-06-04",
        binary,
        std::string(100 * 1024, 'x'),
        std::string(100 * 1024, ' ') + "x",
    };
    for (const auto& line : lines)
        EXPECT_FALSE(ParseFTPListItem(line, kYear, LineTrace::Off).has_value())
            << line.substr(0, 80);
}

// Every cut of a well-formed line reaches each fixed column with too few characters once.
TEST(ParseFTPListItem, EveryPrefixOfAnEntryIsSafe) {
    const std::string lines[] = {
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub",
        "lrwxrwxrwx   1 user     group          11 Mar  3  2003 latest -> release-1.2",
        "-rw-r--r--   1 owner        1234 Jan 12 10:30 nogroup.txt",
        "05-06-04  02:15PM       <DIR>          docs",
        "05-06-2004  08:01AM                 2048 notes.txt",
    };
    for (const auto& line : lines)
        for (std::size_t n = 0; n <= line.size(); ++n) {
            const std::string cut = line.substr(0, n);
            std::optional<ListingRow> row;
            EXPECT_NO_THROW(row = ParseFTPListItem(cut, kYear, LineTrace::Off)) << cut;
            if (row) {
                EXPECT_FALSE(row->name.empty()) << cut;
            }
        }
}

TEST(ParseFTPListItem, OddBytesAndHugeNamesStayWhole) {
    const std::string binaryName("a\xff\xfe\x00\x01z", 6);
    const std::string longName(100 * 1024, 'n');
    for (const std::string& name : {binaryName, longName}) {
        const auto row = ParseFTPListItem("-rw-r--r-- 1 u g 7 Jan 12 10:30 " + name, kYear);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->name, name);
        EXPECT_EQ(row->bytes, 7u);
    }
}

TEST(ParseFTPListItem, TracesEachLineOnlyWhenAskedButRefusalsAlways) {
    const std::string good = "-rw-r--r--   1 user     group         512 Jan 12 10:30 traced.txt";
    Trace::instance().clear();
    ParseFTPListItem(good, kYear, LineTrace::Off);
    ParseFTPListItem("drwxr-xr-x   2 user  group", kYear, LineTrace::Off);
    ParseFTPListItem("-rw-r--r--   1 user     group         1x2 Jan 12 10:30 bad.txt", kYear,
                     LineTrace::Off);
    EXPECT_FALSE(traced("ParseFTPListItem: " + good));
    EXPECT_TRUE(traced("too short, ignored: drwxr-xr-x   2 user  group"));
    EXPECT_TRUE(traced("not a number, taken as 0: 1x2"));

    Trace::instance().clear();
    const Listing listing = buildListing({}, {good}, kYear);
    EXPECT_TRUE(traced("ParseFTPListItem: " + good));
    EXPECT_TRUE(traced("AddFTPListItem"));

    // A line of any length leaves a trace line of bounded length.
    Trace::instance().clear();
    ParseFTPListItem(std::string(100 * 1024, 'x'), kYear, LineTrace::On);
    for (const auto& line : Trace::instance().debugLines())
        EXPECT_LT(line.size(), 2048u);
}

TEST(IsDirectoryLine, FoldersOfBothLayouts) {
    const struct {
        const char* line;
        bool folder;
    } cases[] = {
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub", true},
        {"Drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub", true},
        {"-rw-r--r--   1 user     group         512 Jan 12 10:30 dir.txt", false},
        {"lrwxrwxrwx   1 user     group          11 Mar  3 09:07 d -> pub", false},
        {"05-06-04  02:15PM       <DIR>          docs", true},
        {"05-06-2004  02:15PM       <DIR>          docs", true},
        {"05-06-04  02:15PM                 1234 <DIR>", true},
        {"05-06-04  02:15PM       <dir>          docs", false},
        {"05-06-04  02:15PM                 1234 docs", false},
        {"total 12", false},
        {"", false},
        {"d", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDirectoryLine(c.line), c.folder) << c.line;
}

TEST(BuildListing, FoldersFirstAndGoodRowsSurviveHostileOnes) {
    std::vector<std::string> folders, files;
    const std::vector<std::string> received = {
        "total 42",
        "-rw-r--r--   1 user     group         100 Jan 12 10:30 zeta.txt",
        "",
        "d",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 .",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 beta",
        std::string(100 * 1024, '\x01'),
        "-rw-r--r--   1 user     group          5x Jan 12 10:30 bad size",
        "05-06-2004  02:15PM       <DIR>          dosdir",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 ..",
        "lrwxrwxrwx   1 user     group           4 Jan 12 10:30 Alpha -> beta",
        "-rw-r--r--   1 user     group  5368709120 Jan 12 10:30 big.iso",
        "drwxr-xr-x   2 user     group",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 aardvark",
    };
    for (const auto& line : received)
        if (!line.empty())
            (isDirectoryLine(line) ? folders : files).push_back(line);

    const Listing listing = buildListing(folders, files, kYear, {}, LineTrace::Off);
    std::vector<std::string> names;
    for (const auto& row : listing.rows())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "dosdir", "aardvark", "zeta.txt", "bad size",
                                               "Alpha -> beta", "big.iso"}));
    EXPECT_EQ(listing.totalSize(), 2 * 4096 + 100 + 0 + 4 + 5368709120ULL);
}

TEST(BuildListing, StopSkipsTheRestOfEachGroupAndIsAskedAgainPerGroup) {
    const std::vector<std::string> folders = {
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 one",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 two",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 three",
    };
    const std::vector<std::string> files = {
        "-rw-r--r--   1 user     group           1 Jan 12 10:30 file",
    };
    for (const bool withFiles : {true, false}) {
        int asked = 0;
        int stops = 0;
        const Listing listing =
            buildListing(folders, withFiles ? files : std::vector<std::string>{}, kYear, [&] {
                const bool stop = ++asked > 2;
                stops += stop;
                return stop;
            });
        ASSERT_EQ(listing.count(), 2);
        EXPECT_EQ(listing.row(1).name, "two");
        // The caller says "aborted" once per group that had lines.
        EXPECT_EQ(stops, withFiles ? 2 : 1);
    }
}

TEST(Listing, LookupIgnoresCaseAndFirstMatchWins) {
    const Listing listing =
        buildListing({"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 Pub",
                      "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 PUB"},
                     {"-rw-r--r--   1 user     group         100 Jan 12 10:30 ReadMe.TXT",
                      "lrwxrwxrwx   1 user     group           3 Jan 12 10:30 cur -> Pub"},
                     kYear, {}, LineTrace::Off);
    const struct {
        const char* name;
        int id;
        bool folder, link;
    } cases[] = {
        {"pub", 0, true, false},           {"PUB", 0, true, false},
        {"readme.txt", 2, false, false},   {"README.TXT", 2, false, false},
        {"cur -> pub", 3, false, true},    {"cur", -1, false, false},
        {"ReadMe.TXT ", -1, false, false}, {"", -1, false, false},
    };
    for (const auto& c : cases) {
        const int id = listing.getDirListID(c.name);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(listing.isFolder(id), c.folder) << c.name;
        EXPECT_EQ(listing.isLink(id), c.link) << c.name;
    }
    EXPECT_FALSE(listing.isFolder(listing.count()));
    EXPECT_THROW(listing.row(-1), std::out_of_range);
}
