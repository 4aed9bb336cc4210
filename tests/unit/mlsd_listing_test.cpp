// MLSD lines into listing rows: the facts a row keeps, the lines that give no row, and the mode
// text built from unix.mode or, failing that, from perm.
#include "core/engine/MlsdListing.h"

#include <gtest/gtest.h>

using namespace tandrel;

namespace {

TEST(MlsdLine, FactsBecomeRowFields) {
    struct Case {
        const char* line;
        const char* name;
        EntryKind kind;
        std::int64_t size;
        const char* mode;
        const char* target;
    } cases[] = {
        {"type=file;size=1234;modify=20240229235958;unix.mode=0644; a b;c.txt", "a b;c.txt",
         EntryKind::File, 1234, "-rw-r--r--", ""},
        {"Type=DIR;Modify=20000101000000;UNIX.mode=2775;perm=flcdmpe; pub", "pub",
         EntryKind::Folder, 0, "drwxrwsr-x", ""},
        {"type=OS.unix=slink:/etc/hosts;unix.mode=0777; hosts", "hosts", EntryKind::Link, 0,
         "lrwxrwxrwx", "/etc/hosts"},
        {"type=file;size=5;unix.mode=4754;unix.owner=ann; setuid", "setuid", EntryKind::File, 5,
         "-rwsr-xr--", ""},
        {"type=dir;unix.mode=1777; tmp", "tmp", EntryKind::Folder, 0, "drwxrwxrwt", ""},
        // As one server writes it, with its language's octal prefix.
        {"type=file;unix.mode=0o640; prefixed", "prefixed", EntryKind::File, 0, "-rw-r-----", ""},
        {"type=file;unix.mode=1644; sticky", "sticky", EntryKind::File, 0, "-rw-r--r-T", ""},
        // No unix.mode: the owner's triplet from what this login may do.
        {"type=file;size=9;perm=rw; writable", "writable", EntryKind::File, 9, "-rw-------", ""},
        {"type=file;perm=r; readonly", "readonly", EntryKind::File, 0, "-r--------", ""},
        {"type=dir;perm=el; enter", "enter", EntryKind::Folder, 0, "dr-x------", ""},
        // Neither fact: no mode text at all rather than a made-up one.
        {"type=file;size=3; plain", "plain", EntryKind::File, 3, "", ""},
        // A garbled mode falls back to perm.
        {"type=file;unix.mode=0x1f;perm=r; odd", "odd", EntryKind::File, 0, "-r--------", ""},
        // Unknown facts and a fact without a value are skipped; a bad size is 0.
        {"type=file;size=12x;x.y=z;junk; weird", "weird", EntryKind::File, 0, "", ""},
        // Names are bytes: invalid UTF-8 and leading blanks survive.
        {"type=file;size=1; \xff\xfe"
         "bad",
         "\xff\xfe"
         "bad",
         EntryKind::File, 1, "", ""},
        {"type=file;size=1;  lead", " lead", EntryKind::File, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto row = parseMlsdLine(c.line);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name, c.name);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->size, c.size);
        EXPECT_EQ(permissionsText(*row), c.mode);
        EXPECT_EQ(row->linkTarget, c.target);
    }
}

TEST(MlsdLine, LinesWithoutARow) {
    for (const char* line :
         {"type=cdir;modify=20240101000000; /pub", "type=pdir; ..", "type=dir; .", "type=dir; ..",
          "type=file;size=1;", "type=file;size=1; ", "", "no-blank-anywhere"}) {
        EXPECT_FALSE(parseMlsdLine(line)) << line;
    }
}

TEST(MlsdLine, ModifyIsExactUtc) {
    const auto row = parseMlsdLine("type=file;modify=20240229235958.123; f");
    ASSERT_TRUE(row);
    const ListingTime& t = row->time;
    EXPECT_TRUE(t.utc);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    // Out-of-range fields are no time at all, not a wrong one.
    for (const char* bad : {"type=file;modify=20241301000000; f", "type=file;modify=2024; f",
                            "type=file;modify=2024010100000x; f"}) {
        const auto r = parseMlsdLine(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_FALSE(r->time.utc) << bad;
        EXPECT_EQ(r->time.year, 0) << bad;
    }
}

TEST(MlsdLine, UtcIsShownInTheLocalZone) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    setenv("TZ", "Asia/Tokyo", 1); // UTC+9, no daylight saving
    tzset();
    const auto row = parseMlsdLine("type=file;modify=20231231200000; f");
    ASSERT_TRUE(row);
    EXPECT_EQ(listingDateText(row->time), "2024-01-01 05:00");
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(MlsdListing, FoldersFirstInServerOrder) {
    const std::vector<std::string> lines = {
        "type=file;size=1; b", "type=cdir; .", "Type=DIR;size=0; z", "type=file;size=2; a",
        "size=0;type=dir; y",  "garbage",      "type=file; type=dir"};
    std::vector<std::string> folders, files;
    for (const auto& line : lines)
        (isMlsdFolderLine(line) ? folders : files).push_back(line);
    const Listing l = buildMlsdListing(folders, files);
    std::vector<std::string> names;
    for (const auto& r : l.rows())
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "y", "b", "a", "type=dir"}));
    EXPECT_EQ(l.totalSize(), 3u);
}

} // namespace
