/*
 * Runs the local file helpers against a fresh temporary folder in each test. It checks recursive
 * deletion that removes symbolic links themselves rather than what they point at, and a boolean
 * result for deletion. It checks creation of every missing folder level from paths with doubled or
 * trailing slashes. It also checks the strict date-time reader and writer, which use the
 * "2004-05-06 13:07" form.
 */
#include "shared/ConversionError.h"
#include "shared/DateTexts.h"
#include "shared/LocalFiles.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace tandrel;
namespace fs = std::filesystem;

namespace {
// Creates or truncates p and writes one byte, so the file is not empty; the stream closes at the
// end of the statement.
void touch(const fs::path& p) {
    std::ofstream(p) << "x";
}
} // namespace

TEST(DeleteFileOrFolder, RemovesTreeButNeverFollowsLinks) {
    testsupport::TempDir tmp;
    const fs::path outside = tmp.path() / "outside";
    const fs::path victim = tmp.path() / "victim";
    fs::create_directories(outside / "deep");
    touch(outside / "keep.txt");
    touch(outside / "deep" / "keep2.txt");
    fs::create_directories(victim / "sub" / "subsub");
    touch(victim / "a.txt");
    touch(victim / "sub" / "subsub" / "b.txt");
    // Two links, one to a folder and one to a file, both point outside the tree being deleted; if
    // deletion followed either one, files under outside would vanish.
    fs::create_directory_symlink(outside, victim / "sub" / "link-to-outside");
    fs::create_symlink(outside / "keep.txt", victim / "file-link");

    // Given with a trailing "/" on purpose: that must not make the link count as a folder.
    EXPECT_TRUE(deleteFileOrFolder((victim / "sub" / "link-to-outside").string() + "/"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep2.txt"));

    // A fresh folder link replaces the one just removed, so the whole-tree deletion below also
    // meets a folder link.
    fs::create_directory_symlink(outside, victim / "link-again");
    EXPECT_TRUE(deleteFileOrFolder(victim.string() + "/"));
    // symlink_status is used so that a link left at victim itself would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep2.txt"));
}

TEST(DeleteFileOrFolder, ResultTellsWhetherItIsGone) {
    testsupport::TempDir tmp;
    fs::create_directory(tmp.path() / "empty");
    touch(tmp.path() / "f");
    EXPECT_TRUE(deleteFileOrFolder((tmp.path() / "empty").string()));
    EXPECT_TRUE(deleteFileOrFolder((tmp.path() / "f").string()));
    // A path that never existed gives false, even though nothing is there afterwards.
    EXPECT_FALSE(deleteFileOrFolder((tmp.path() / "missing").string()));
}

TEST(DeleteFileOrFolder, FolderThatCannotBeEmptiedReportsFailure) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    testsupport::TempDir tmp;
    const fs::path locked = tmp.path() / "locked";
    fs::create_directories(locked / "inner");
    touch(locked / "inner" / "f");
    // With no write permission on inner, its entry f cannot be unlinked, so neither inner nor
    // locked can be removed.
    fs::permissions(locked / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(deleteFileOrFolder(locked.string()));
    EXPECT_TRUE(fs::exists(locked / "inner" / "f"));
    // Restores full owner permission so the tree can be removed again after the test.
    fs::permissions(locked / "inner", fs::perms::owner_all);
}

TEST(CreateFolderPath, CreatesEveryMissingLevel) {
    testsupport::TempDir tmp;
    fs::create_directory(tmp.path() / "a");
    EXPECT_TRUE(createFolderPath((tmp.path() / "a" / "b" / "c").string()));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "c"));
    // Doubled and trailing separators are accepted; a and b already exist, so only d is new.
    EXPECT_TRUE(createFolderPath(tmp.str() + "//a/b//d/"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "d"));
    // Fails silently: a file stands where a folder should be.
    touch(tmp.path() / "file");
    EXPECT_TRUE(createFolderPath((tmp.path() / "file" / "x").string()));
    EXPECT_FALSE(fs::exists(tmp.path() / "file" / "x"));
}

TEST(StrToDateTimeYMD, ReadsOnlyTheExactForm) {
    const QDateTime t = strToDateTimeYMD("2004-05-06 13:07");
    EXPECT_EQ(t.date(), QDate(2004, 5, 6));
    EXPECT_EQ(t.time(), QTime(13, 7));
    EXPECT_EQ(dateTimeToStrYMD(t), "2004-05-06 13:07");
    EXPECT_EQ(dateTimeToStrYMD(strToDateTimeYMD("1999-12-31 00:00")), "1999-12-31 00:00");

    // Each rejected text differs from the accepted form in one way: a missing part, extra seconds,
    // unpadded fields, an out-of-range value, another separator, a leading blank or a non-digit.
    for (const char* bad :
         {"", "2004-05-06", "2004-5-6 13:07", "2004-05-06 13:07:00", "2004-13-01 10:00",
          "2004-02-30 10:00", "2004-05-06 24:00", "2004-05-06 12:60", "2004/05/06 13:07",
          " 2004-05-06 13:07", "2004-05-06T13:07", "2004-05-06 1a:07"})
        EXPECT_THROW(strToDateTimeYMD(bad), ConversionError) << bad;
}
