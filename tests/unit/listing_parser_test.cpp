// Lines of LIST replies, as real servers print them and as hostile ones might, into rows.

#include "core/engine/ListingParser.h"
#include "shared/Trace.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace tandrel;

namespace {

// Checks the FTP listing parser and the listings built from its rows. Single LIST lines go through
// ParseFTPListItem into optional rows, which are compared field by field with expected rows.
// buildListing and ListingBuilder then gather lines into a Listing, and the tests check its row
// order, sizes, case-insensitive lookups and stop callbacks. Helpers near the top build expected
// times, compare rows and search the debug lines of the shared Trace singleton, which several
// tests clear first. kYear is passed as the current year, so Unix lines that show a clock instead
// of a year are expected to land in 2024.
constexpr int kYear = 2024;

// Builds an expected time whose hour and minute are known; the casts only narrow, so a month of 0
// stays 0, the value the parser is expected to give an unknown month name such as Foo.
ListingTime at(int year, int month, int day, int hour, int minute) {
    return {static_cast<std::int16_t>(year),   static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day),    static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute), true};
}

// Expected time for Unix lines that show a year instead of a clock: hour and minute are 0 and
// timeKnown is false, which listingDateText prints as 12.00 (see its test).
ListingTime yearOnly(int year, int month, int day) {
    ListingTime t = at(year, month, day, 0, 0);
    t.timeKnown = false;
    return t;
}

// Packs the six compared fields into one tuple so a single EXPECT_EQ checks them together and
// prints both sides; utc and second are left out here and are compared only in the one-pass test.
auto fieldsOf(const ListingTime& t) {
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.timeKnown);
}

// Expected row in the test's own terms: permissions are held as the ten-character text that
// permissionsText returns, not as ListingRow stores them.
struct Row {
    std::string name, linkTarget;
    std::int64_t size;
    ListingTime time;
    std::string permissions;
    EntryKind kind;
};

// ASSERT_TRUE returns from this helper when the row is missing, so the field checks never
// dereference an empty optional; each failure message carries the input line, and a time mismatch
// also shows the date text that was actually parsed.
void expectRow(const std::string& line, const std::optional<ListingRow>& got, const Row& want) {
    ASSERT_TRUE(got.has_value()) << line;
    EXPECT_EQ(got->name, want.name) << line;
    EXPECT_EQ(got->linkTarget, want.linkTarget) << line;
    EXPECT_EQ(got->size, want.size) << line;
    EXPECT_EQ(fieldsOf(got->time), fieldsOf(want.time))
        << line << " -> " << listingDateText(got->time);
    EXPECT_EQ(permissionsText(*got), want.permissions) << line;
    EXPECT_EQ(got->kind, want.kind) << line;
}

// True when any line the Trace singleton holds contains the fragment; callers clear the trace
// first, so only output from their own calls can match.
bool traced(std::string_view fragment) {
    const auto lines = Trace::instance().debugLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

constexpr auto kFile = EntryKind::File;
constexpr auto kFolder = EntryKind::Folder;
constexpr auto kLink = EntryKind::Link;

} // namespace

// Each case pairs a raw LIST line with the row it must give. In the DOS cases 02:15PM becomes
// 14:15, 12:15PM stays 12:15, and 12:15AM is also expected as 12:15, not 00:15. Two-digit years 04
// and 99 become 2004 and 2099. DOS rows get the permissions drwxrwxrwx or -rwxrwxrwx, and <DIR>
// gives size 0.
TEST(ParseFTPListItem, EntriesOfEachLayout) {
    const struct {
        std::string line;
        Row want;
    } cases[] = {
        // Unix, a time in this year or a year alone.
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub",
         {"pub", "", 4096, at(2024, 1, 12, 10, 30), "drwxr-xr-x", kFolder}},
        {"drwxr-xr-x   2 user     group        4096 Jan  6  2003 pub",
         {"pub", "", 4096, yearOnly(2003, 1, 6), "drwxr-xr-x", kFolder}},
        {"-rw-r--r--   1 user     group         512 Dec 31  9:05 README",
         {"README", "", 512, at(2024, 12, 31, 9, 5), "-rw-r--r--", kFile}},
        {"lrwxrwxrwx   1 user     group          11 Mar  3 09:07 latest -> release-1.2",
         {"latest", "release-1.2", 11, at(2024, 3, 3, 9, 7), "lrwxrwxrwx", kLink}},
        {"Drwxr-xr-x   2 user     group           0 MAY 09 00:00 upper",
         {"upper", "", 0, at(2024, 5, 9, 0, 0), "Drwxr-xr-x", kFolder}},
        {"-rw-r--r--   1 user     group  5368709120 Feb 29  2020 disk image.tar.gz",
         {"disk image.tar.gz", "", 5368709120LL, yearOnly(2020, 2, 29), "-rw-r--r--", kFile}},
        {"-rw-r--r--   1 user     group           3 Foo 12 10:30 odd month.txt",
         {"odd month.txt", "", 3, at(2024, 0, 12, 10, 30), "-rw-r--r--", kFile}},
        // Captured from pyftpdlib.
        {"lrwxrwxrwx   1 root     root            9 Dec 12 12:44 link -> plain.txt",
         {"link", "plain.txt", 9, at(2024, 12, 12, 12, 44), "lrwxrwxrwx", kLink}},
        {"-rw-r--r--   1 root     root            3 Dec 12 12:44 name with  blanks.txt",
         {"name with  blanks.txt", "", 3, at(2024, 12, 12, 12, 44), "-rw-r--r--", kFile}},
        {"-rw-r--r--   1 root     root            5 Jan 06  2003 old.txt",
         {"old.txt", "", 5, yearOnly(2003, 1, 6), "-rw-r--r--", kFile}},
        {"-rw-r--r--   1 root     root     5368709120 Dec 12 12:44 sparse.bin",
         {"sparse.bin", "", 5368709120LL, at(2024, 12, 12, 12, 44), "-rw-r--r--", kFile}},
        // Captured from vsftpd.
        {"drwxr-xr-x    2 0        0            4096 Dec 12 12:44 pub",
         {"pub", "", 4096, at(2024, 12, 12, 12, 44), "drwxr-xr-x", kFolder}},
        {"-rw-r--r--    1 0        0               5 Jan 06  2003 old.txt",
         {"old.txt", "", 5, yearOnly(2003, 1, 6), "-rw-r--r--", kFile}},
        {"-rw-r--r--    1 0        0        5368709120 Dec 12 12:44 sparse.bin",
         {"sparse.bin", "", 5368709120LL, at(2024, 12, 12, 12, 44), "-rw-r--r--", kFile}},
        {"lrwxrwxrwx    1 0        0               9 Dec 12 12:44 link -> plain.txt",
         {"link", "plain.txt", 9, at(2024, 12, 12, 12, 44), "lrwxrwxrwx", kLink}},
        // DOS (IIS): 12-hour clock, "<DIR>" instead of a size.
        {"05-06-04  02:15PM       <DIR>          docs",
         {"docs", "", 0, at(2004, 5, 6, 14, 15), "drwxrwxrwx", kFolder}},
        {"05-06-04  12:15PM       <DIR>          docs",
         {"docs", "", 0, at(2004, 5, 6, 12, 15), "drwxrwxrwx", kFolder}},
        {"05-06-04  12:15AM       <DIR>          docs",
         {"docs", "", 0, at(2004, 5, 6, 12, 15), "drwxrwxrwx", kFolder}},
        {"11-23-09  09:05am              1234567 report final.txt",
         {"report final.txt", "", 1234567, at(2009, 11, 23, 9, 5), "-rwxrwxrwx", kFile}},
        {"01-02-10  11:59PM                    0 empty",
         {"empty", "", 0, at(2010, 1, 2, 23, 59), "-rwxrwxrwx", kFile}},
        {"12-31-99  01:00PM       <dir>          lower case dir",
         {"lower case dir", "", 0, at(2099, 12, 31, 13, 0), "drwxrwxrwx", kFolder}},
        // A four-digit year moves every later column two places right.
        {"05-06-2004  02:15PM       <DIR>          docs",
         {"docs", "", 0, at(2004, 5, 6, 14, 15), "drwxrwxrwx", kFolder}},
        {"05-06-2004  08:01AM                 2048 notes.txt",
         {"notes.txt", "", 2048, at(2004, 5, 6, 8, 1), "-rwxrwxrwx", kFile}},
        // Without a group column the size sits in the group's place.
        {"-rw-r--r--   1 owner        1234 Jan 12 10:30 nogroup.txt",
         {"nogroup.txt", "", 1234, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        // A size that is not a number keeps the entry with size 0.
        {"-rw-r--r--   1 user     group         12k Jan 12 10:30 kilo.txt",
         {"kilo.txt", "", 0, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        {"-rw-r--r--   1 user  group  99999999999999999999 Jan 12 10:30 huge.txt",
         {"huge.txt", "", 0, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        {"-rw-r--r--   1 user     group          -5 Jan 12 10:30 negative.txt",
         {"negative.txt", "", 0, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        // Unsafe names are listed as sent; they are refused where they would become paths.
        {"-rw-r--r--   1 user     group           5 Jan 12 10:30 ../../etc/passwd.txt",
         {"../../etc/passwd.txt", "", 5, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 a/b",
         {"a/b", "", 4096, at(2024, 1, 12, 10, 30), "drwxr-xr-x", kFolder}},
        // Only a link's name is split at its arrow; a link listed without one has no target.
        {"-rw-r--r--   1 user     group           5 Jan 12 10:30 a -> b.txt",
         {"a -> b.txt", "", 5, at(2024, 1, 12, 10, 30), "-rw-r--r--", kFile}},
        {"lrwxrwxrwx   1 user     group           5 Jan 12 10:30 dangling",
         {"dangling", "", 5, at(2024, 1, 12, 10, 30), "lrwxrwxrwx", kLink}},
        {"Lrwxrwxrwx   1 user     group           5 Jan 12 10:30 up -> ../a -> b",
         {"up", "../a -> b", 5, at(2024, 1, 12, 10, 30), "Lrwxrwxrwx", kLink}},
    };
    // LineTrace::Off skips the per-line trace only; refusals and size warnings are still traced,
    // as the trace test below shows.
    for (const auto& c : cases)
        expectRow(c.line, ParseFTPListItem(c.line, kYear, LineTrace::Off), c.want);
}

TEST(ListingDateText, TheListedFieldsAsTheListShowsThem) {
    const struct {
        ListingTime time;
        const char* text;
    } cases[] = {
        {at(2004, 5, 6, 13, 7), "2004-05-06 13:07"},
        {yearOnly(2003, 1, 6), "2003-01-06 12.00"},
        {at(2024, 12, 31, 9, 5), "2024-12-31 09:05"},
        {at(2024, 5, 9, 0, 0), "2024-05-09 00:00"},
        // A month name the parser did not know is left out, as servers' odd names always were.
        {at(2024, 0, 12, 10, 30), "2024--12 10:30"},
        {at(999, 1, 2, 3, 4), "0999-01-02 03:04"},
        {yearOnly(0, 0, 0), "0000--00 12.00"},
        {ListingTime{}, "0000--00 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listingDateText(c.time), c.text);
}

// The permission column of a parsed Unix line comes back unchanged; a default ListingRow has no
// parsed permissions and gives an empty string.
TEST(PermissionsText, TheTenCharactersAsListedOrNothing) {
    const auto folder = ParseFTPListItem("drwxr-x--- 2 u g 1 Jan 12 10:30 d", kYear);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(permissionsText(*folder), "drwxr-x---");
    EXPECT_EQ(permissionsText(ListingRow{}), "");
}

// Each line must yield no row: a total header, the . and .. entries of either layout, lines cut at
// or before the name, a name made only of blanks, raw bytes, and 100 KiB lines with no columns.
TEST(ParseFTPListItem, LinesThatAreNoEntries) {
    // The explicit length 13 keeps the embedded NUL and the bytes after it; a string built from
    // the bare literal would stop at the first NUL.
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
    // Only the first 80 characters go into a failure message, so the 100 KiB lines do not flood
    // the output.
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
    // n runs through line.size() inclusive, so both the empty string and the whole line are tried
    // along with every cut in between.
    for (const auto& line : lines)
        for (std::size_t n = 0; n <= line.size(); ++n) {
            const std::string cut = line.substr(0, n);
            std::optional<ListingRow> row;
            EXPECT_NO_THROW(row = ParseFTPListItem(cut, kYear, LineTrace::Off)) << cut;
            // A cut line may still give a row, but that row must have a name; the earlier test
            // expects a line that ends right after its time to give no row at all.
            if (row) {
                EXPECT_FALSE(row->name.empty()) << cut;
            }
        }
}

// The usual Unix line is read in one pass; whatever that pass takes must come out as the general
// reading makes it. Well-formed lines, and thousands of lines one edit away from them: a blank,
// digit, letter or control byte put in, taken out or swapped in near the columns it trips on.
TEST(ParseFTPListItem, OnePassReadingMakesTheRowsOfTheGeneralReading) {
    // onePass says whether readsInOnePass must take the unedited line: a plus sign after the
    // permissions, a missing group column and a DOS date in front are each expected to leave the
    // one pass.
    const struct {
        std::string line;
        bool onePass;
    } cases[] = {
        {"-rw-r--r--    1 1000     1000            0 Dec 13 11:00 file_000000.txt", true},
        {"drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub", true},
        {"lrwxrwxrwx   1 user     group          11 Mar  3  2003 latest -> release-1.2", true},
        {"-rw-r--r--   1 ftp      ftp      9223372036854775807 Feb 29  2020 big name .iso", true},
        {"Drwxr-xr-x 12 u g 0 may 31 23:59 x", true},
        {"-rw-r--r--+  1 owner group 5 Jan  1 00:00 acl", false},
        {"-rw-r--r--   1 owner        1234 Jan 12 10:30 nogroup.txt", false},
        {"05-06-2004  08:01AM  1 2 3 Jan 12 10:30 x", false},
    };
    // Two results match when both are empty, or when every field is equal, including utc and
    // second, which fieldsOf does not cover.
    const auto same = [](const std::optional<ListingRow>& a, const std::optional<ListingRow>& b) {
        if (!a || !b)
            return a.has_value() == b.has_value();
        const auto all = [](const ListingRow& r) {
            return std::make_tuple(r.name, r.linkTarget, r.size, fieldsOf(r.time), r.time.utc,
                                   r.time.second, r.permissions, r.kind);
        };
        return all(*a) == all(*b);
    };
    // Edit alphabet aimed at the column separators and fields; the NUL is appended separately
    // because a string built from a literal stops at its first NUL.
    const std::string bytes = std::string(" \t0123456789:-aJ>\x01\xff") + '\0';
    // The fixed seed 7 makes the 3000 edits of each case the same on every run, so a failing line
    // can be reproduced.
    std::mt19937 rng(7);
    int lines = 0, taken = 0;
    const auto check = [&](const std::string& line) {
        ++lines;
        // The bool from readsInOnePass is counted as 0 or 1 to measure how many lines the one pass
        // actually covers.
        taken += listing_detail::readsInOnePass(line);
        const auto quick = ParseFTPListItem(line, kYear, LineTrace::Off);
        // The general reading serves as the reference: the public parser, which may take the one
        // pass, must agree with it on every line, including lines that both refuse.
        const auto general = listing_detail::parseWithoutOnePass(line, kYear);
        EXPECT_TRUE(same(quick, general)) << "[" << line << "]";
    };
    for (const auto& [line, onePass] : cases) {
        EXPECT_EQ(listing_detail::readsInOnePass(line), onePass) << line;
        check(line);
        for (int n = 0; n < 3000; ++n) {
            std::string edited = line;
            // at ranges over 0..size, so an insertion can also append; erase and replace need at <
            // size and otherwise leave the line unchanged, while resize(at) cuts the line down to
            // a prefix.
            const std::size_t at = rng() % (line.size() + 1);
            const char c = bytes[rng() % bytes.size()];
            switch (rng() % 4) {
            case 0: edited.insert(at, 1, c); break;
            case 1: if (at < edited.size()) edited.erase(at, 1); break;
            case 2: if (at < edited.size()) edited[at] = c; break;
            default: edited.resize(at); break;
            }
            check(edited);
        }
    }
    // Most edits leave a line the one pass still takes, so the comparison is not idle.
    EXPECT_GT(taken, lines / 3);
}

// The name is everything after the time column, so a NUL inside it and a 100 KiB run of one letter
// must come back byte for byte; the explicit length 6 keeps binaryName's NUL.
TEST(ParseFTPListItem, OddBytesAndHugeNamesStayWhole) {
    const std::string binaryName("a\xff\xfe\x00\x01z", 6);
    const std::string longName(100 * 1024, 'n');
    for (const std::string& name : {binaryName, longName}) {
        const auto row = ParseFTPListItem("-rw-r--r-- 1 u g 7 Jan 12 10:30 " + name, kYear);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->name, name);
        EXPECT_EQ(row->size, 7);
    }
}

// Three calls with the per-line trace off: a good line, a short line and a bad size. The good line
// must not be traced, but the refusal and the size warning must be.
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
    // With the trace argument left at its default, buildListing is expected to trace each parsed
    // line and its AddFTPListItem step.
    const Listing listing = buildListing({}, {good}, kYear);
    EXPECT_TRUE(traced("ParseFTPListItem: " + good));
    EXPECT_TRUE(traced("AddFTPListItem"));

    // A line of any length leaves a trace line of bounded length.
    Trace::instance().clear();
    ParseFTPListItem(std::string(100 * 1024, 'x'), kYear, LineTrace::On);
    // Each trace line must stay under 2048 bytes, so a 100 KiB input is expected to be cut in the
    // trace rather than logged whole.
    for (const auto& line : Trace::instance().debugLines())
        EXPECT_LT(line.size(), 2048u);
}

// The expected values show a decision made from the text alone. A leading d or D, or an uppercase
// <DIR> even where it is the name, counts as a folder. A lowercase <dir> and a link to a folder do
// not. A bare d counts even though the parser refuses that line.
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
    // Lines are split into the two groups the way a caller would, by isDirectoryLine, before
    // buildListing sees them.
    for (const auto& line : received)
        if (!line.empty())
            (isDirectoryLine(line) ? folders : files).push_back(line);

    const Listing listing = buildListing(folders, files, kYear, {}, LineTrace::Off);
    std::vector<std::string> names;
    for (const auto& row : listing.rows())
        names.push_back(row.name);
    // Folders come first, then files, each group in arrival order with no sorting. The entries .,
    // .., the cut folder line and the bare d are dropped, the 100 KiB control-byte line gives no
    // row, and bad size stays with size 0.
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "dosdir", "aardvark", "zeta.txt", "bad size",
                                               "Alpha", "big.iso"}));
    // Row 5 is Alpha, the link, whose target has been split off its name.
    EXPECT_EQ(listing.row(5).linkTarget, "beta");
    // The total adds the size of each kept row: two folders at 4096, zeta.txt 100, bad size 0,
    // Alpha 4 and big.iso 5368709120; dosdir's <DIR> counts as 0.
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
                // The third and later questions answer yes: folders one and two are kept, the
                // third question stops the folder group, and the file group, asked again, is
                // stopped at its first line.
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

// Two folders differ only in case, so Pub at row 0 wins and PUB at row 1 is never found. A link is
// found by its name alone, not by its name with the arrow, and a trailing blank or an empty name
// finds nothing.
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
        {"cur", 3, false, true},           {"cur -> pub", -1, false, false},
        {"ReadMe.TXT ", -1, false, false}, {"", -1, false, false},
    };
    for (const auto& c : cases) {
        const int id = listing.getDirListID(c.name);
        EXPECT_EQ(id, c.id) << c.name;
        // For a missing name the id is -1, and isFolder and isLink are expected to answer false
        // for it.
        EXPECT_EQ(listing.isFolder(id), c.folder) << c.name;
        EXPECT_EQ(listing.isLink(id), c.link) << c.name;
    }
    // An index one past the last row also answers false, while row(-1) must throw
    // std::out_of_range instead.
    EXPECT_FALSE(listing.isFolder(listing.count()));
    EXPECT_THROW(listing.row(-1), std::out_of_range);
}

// Rows added one by one, far past the first size of the look-up table, each name twice in two
// cases, with lookups between the additions: every name leads to its first row, whichever case
// it is asked in, also after the table was made for fewer rows.
TEST(Listing, LookupStaysExactWhileTheListingGrows) {
    // Each number i is added as Entry<i> and then ENTRY<i>, so name i sits at rows 2i and 2i+1,
    // and every lookup must return the even row.
    constexpr int kNames = 10000;
    Listing listing;
    auto expectAll = [&](int names) {
        for (int i = 0; i < names; ++i)
            for (const char* stem : {"entry", "ENTRY", "eNtRy"})
                ASSERT_EQ(listing.getDirListID(stem + std::to_string(i)), 2 * i) << stem << i;
        // The next name, not yet added, must miss, so a lookup cannot reach past the rows added so
        // far.
        EXPECT_EQ(listing.getDirListID("entry" + std::to_string(names)), -1) << names;
    };
    for (int i = 0; i < kNames; ++i) {
        for (const char* stem : {"Entry", "ENTRY"}) {
            ListingRow row;
            row.name = stem + std::to_string(i);
            row.size = 1;
            listing.add(std::move(row), LineTrace::Off);
        }
        // Lookups are checked between additions, at 1, 38 and 4096 names, and once more after all
        // names are in.
        if (i == 0 || i == 37 || i == 4095)
            expectAll(i + 1);
    }
    expectAll(kNames);
    // The bare stem without a number is never added, so it must not match any row.
    EXPECT_EQ(listing.getDirListID("Entry"), -1);
    // Each row has size 1, so 20000 rows total 20000.
    EXPECT_EQ(listing.totalSize(), 2u * kNames);
}

// Rows put in front after a lookup take their names from the rows that came first before, and
// a copy looks up like its original.
TEST(Listing, RowsPutFirstAfterALookupTakeTheirNames) {
    Listing listing;
    for (const char* name : {"a", "Dir", "b"}) {
        ListingRow row;
        row.name = name;
        listing.add(std::move(row), LineTrace::Off);
    }
    // This lookup runs before putFirst, so whatever it leaves behind must not survive the change
    // of order.
    ASSERT_EQ(listing.getDirListID("dir"), 1);
    std::vector<ListingRow> front(2);
    front[0].name = "x";
    front[1].name = "DIR";
    // putFirst places x and DIR at rows 0 and 1 and shifts a, Dir and b to rows 2, 3 and 4; dir
    // must now find the new DIR at 1, ahead of Dir at 3.
    listing.putFirst(std::move(front));
    const Listing& original = listing;
    // The copy must answer the same lookups as the listing it came from.
    const Listing copy = listing;
    for (const Listing* l : {&original, &copy}) {
        EXPECT_EQ(l->getDirListID("dir"), 1);
        EXPECT_EQ(l->getDirListID("b"), 4);
        EXPECT_EQ(l->getDirListID("X"), 0);
    }
}

// A published listing is read by several threads; the first lookups may come at once.
TEST(Listing, FirstLookupsFromManyThreadsAtOnceAgree) {
    // 20000 lines over 15000 names: f0 to f4999 appear twice, and since the first match wins, F<i>
    // must find row i.
    std::vector<std::string> files;
    for (int i = 0; i < 20000; ++i)
        files.push_back("-rw-r--r--   1 user     group           7 Jan 12 10:30 f" +
                        std::to_string(i % 15000));
    // The listing is shared as const and no lookup runs before the threads start, so every first
    // lookup happens inside the readers.
    const auto listing = std::make_shared<const Listing>(
        buildListing({}, files, kYear, {}, LineTrace::Off));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < wrong.size(); ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; i < 15000; ++i)
                wrong[t] += listing->getDirListID("F" + std::to_string(i)) != i;
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The builder takes lines as they arrive, folders and files mixed, and fills the files' rows in
// place before the folders are put in front of them: the result must be the listing built from the two
// groups at once, row for row and lookup for lookup. Names repeat across the groups and in
// other cases, and the folder count passes the first sizes of the look-up table.
TEST(ListingBuilder, LinesAsTheyArriveMakeTheListingOfTheGroups) {
    // foldersEvery 0 gives no folders, 1 makes every line a folder, and 1000 gives three folders,
    // at i = 0, 1000 and 2000.
    for (const int foldersEvery : {0, 1, 2, 7, 1000}) {
        std::vector<std::string> arrived, folders, files;
        for (int i = 0; i < 3000; ++i) {
            const bool folder = foldersEvery != 0 && i % foldersEvery == 0;
            // i / 4 repeats each number over four lines, and the i % 3 choice spells some of them
            // Name and others NAME, so duplicates differ in case and can fall into both groups.
            const std::string name = (i % 3 == 0 ? "Name" : "NAME") + std::to_string(i / 4);
            arrived.push_back(folder ? "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 " + name
                                     : "-rw-r--r--   1 user     group         " +
                                           std::to_string(i) + " Jan 12 10:30 " + name);
            (folder ? folders : files).push_back(arrived.back());
        }
        ListingBuilder builder(kYear, LineTrace::Off);
        for (const auto& line : arrived)
            builder.addLine(line);
        const Listing built = builder.finish();
        const Listing expected = buildListing(folders, files, kYear, {}, LineTrace::Off);
        ASSERT_EQ(built.count(), expected.count()) << foldersEvery;
        for (int r = 0; r < built.count(); ++r)
            ASSERT_EQ(built.row(r).name, expected.row(r).name) << foldersEvery << " row " << r;
        EXPECT_EQ(built.totalSize(), expected.totalSize()) << foldersEvery;
        // Numbers 0 to 749 cover every name, because i / 4 tops out at 749, and 750 is the one
        // name that must miss in both listings.
        for (int n = 0; n <= 750; ++n)
            for (const std::string stem : {"name", "NAME"})
                ASSERT_EQ(built.getDirListID(stem + std::to_string(n)),
                          expected.getDirListID(stem + std::to_string(n)))
                    << foldersEvery << " " << stem << n;
    }
}

// The builder takes the usual entry a shorter way than other lines; either way it leaves the
// rows and the trace lines, in their order, that parsing and adding each line one by one leaves.
TEST(ListingBuilder, EveryKindOfLineLeavesTheRowsAndTracesOfSingleLines) {
    const std::vector<std::string> lines = {
        "-rw-r--r--   1 user     group         512 Jan 12 10:30 plain.txt",
        "total 12",
        "drwxr-xr-x   2 user  group",
        "-rw-r--r--   1 user     group         1x2 Jan 12 10:30 bad size.txt",
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 .",
        "lrwxrwxrwx   1 user     group          11 Mar  3 09:07 cur -> pub",
        "05-06-04  02:15PM       <DIR>          docs",
        "05-06-04  02:15PM                 1234 readme.txt",
        "05-06-04  02:15PM       <dir>          lower",
        "05-06-04  02:15PM                 1234 <DIR>",
        "-rw-r--r--   1 user     group           7 Jan 12 10:30 " + std::string(2000, 'n'),
        "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 pub",
    };
    // Drops everything up to the second blank of each trace line, which removes the stamp that
    // would differ between the two runs.
    auto tracedLines = [] {
        std::vector<std::string> out;
        for (const std::string& line : Trace::instance().debugLines())
            out.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1)); // no stamp
        return out;
    };
    Trace::instance().clear();
    std::vector<std::string> folders, files;
    // Reference run: each line is parsed with its trace on and AddFTPListItem is logged after each
    // row it gives, then the lines are grouped for buildListing with its trace off.
    for (const std::string& line : lines) {
        if (ParseFTPListItem(line, kYear, LineTrace::On))
            debugTrace("AddFTPListItem");
        (isDirectoryLine(line) ? folders : files).push_back(line);
    }
    const std::vector<std::string> expectedTrace = tracedLines();
    const Listing expected = buildListing(folders, files, kYear, {}, LineTrace::Off);

    Trace::instance().clear();
    // The default LineTrace is used here, so the builder's own trace must match the reference
    // trace line for line.
    ListingBuilder builder(kYear);
    for (const std::string& line : lines)
        builder.addLine(line);
    // The traces are compared before finish, so each line's trace must appear while addLine runs,
    // not when the listing is finished.
    EXPECT_EQ(tracedLines(), expectedTrace);
    const Listing built = builder.finish();
    ASSERT_EQ(built.count(), expected.count());
    for (int r = 0; r < built.count(); ++r) {
        EXPECT_EQ(built.row(r).name, expected.row(r).name) << r;
        EXPECT_EQ(built.row(r).linkTarget, expected.row(r).linkTarget) << r;
        EXPECT_EQ(built.row(r).size, expected.row(r).size) << r;
        EXPECT_EQ(permissionsText(built.row(r)), permissionsText(expected.row(r))) << r;
    }
    EXPECT_EQ(built.totalSize(), expected.totalSize());
    // Folders are counted by what the row is, whichever group its line went to ("<dir>" is a
    // folder in a file's place, "1234 <DIR>" a file in a folder's).
    const auto folderRows = [](const Listing& l) {
        return static_cast<int>(std::count_if(l.rows().begin(), l.rows().end(),
                                              [](const ListingRow& r) { return r.isFolder(); }));
    };
    // Three folder rows: docs, lower and pub. The line named <DIR> with size 1234 is a file, and
    // the short folder line and . are refused.
    EXPECT_EQ(folderRows(built), 3);
    EXPECT_EQ(built.folderCount(), 3);
    EXPECT_EQ(expected.folderCount(), 3);
    Listing copy = built;
    // The test expects the moved-from listing to report 0 folders, so the count moves with the
    // rows.
    const Listing moved = std::move(copy);
    EXPECT_EQ(moved.folderCount(), 3);
    EXPECT_EQ(copy.folderCount(), 0);
}

TEST(ListingBuilder, StopLeavesOutEachGroupItStops) {
    const std::string folder = "drwxr-xr-x   2 user     group        4096 Jan 12 10:30 dir";
    const std::string file = "-rw-r--r--   1 user     group           7 Jan 12 10:30 dir";
    const struct {
        int stopFrom; // the question from which stop answers yes
        int rows, asked;
        std::int64_t total;
    } cases[] = {{1, 0, 2, 0}, {2, 1, 2, 4096}, {3, 2, 2, 4103}};
    for (const auto& c : cases) {
        ListingBuilder builder(kYear, LineTrace::Off);
        builder.addLine(file);
        builder.addLine(folder);
        int asked = 0;
        const Listing listing = builder.finish([&] { return ++asked >= c.stopFrom; });
        EXPECT_EQ(listing.count(), c.rows) << c.stopFrom;
        EXPECT_EQ(asked, c.asked) << c.stopFrom;
        EXPECT_EQ(listing.totalSize(), static_cast<std::uint64_t>(c.total)) << c.stopFrom;
        if (c.rows > 0) {
            // Both rows are named dir; the capitalised lookup must return row 0, the folder, which
            // finish puts in front even though its line came second.
            EXPECT_EQ(listing.getDirListID("DIR"), 0) << c.stopFrom;
        }
    }
}
