/*
 * Table tests for the shared path and name helpers. Each case passes one string through a helper
 * and compares the text it returns, with the input printed on failure.
 */
#include "shared/Paths.h"

#include <gtest/gtest.h>

using namespace tandrel;

// Trailing slashes are dropped before the last part is taken. A path of only slashes, or an empty
// one, gives "".
TEST(GetLastPathPart, Table) {
    const struct {
        const char* path;
        const char* part;
    } cases[] = {
        {"/pub/linux/", "linux"},
        {"/tmp/a.txt", "a.txt"},
        {"name", "name"},
        {"/", ""},
        {"///", ""},
        {"", ""},
        {"a//b//", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getLastPathPart(c.path), c.part) << c.path;
}

// The cut is made at the last dot even when a slash follows it ("dir.d/file" gives "dir"). A
// leading dot also counts, so ".profile" gives "".
TEST(RemoveExtension, Table) {
    const struct {
        const char* name;
        const char* stem;
    } cases[] = {
        {"a.txt", "a"},        {"archive.tar.gz", "archive.tar"},
        {"README", "README"},  {".profile", ""},
        {"dir.d/file", "dir"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(removeExtension(c.name), c.stem) << c.name;
}

// The folder part keeps its trailing separator, and a colon splits like a slash ("C:name" gives
// "C:" and "name").
TEST(RemotePathParts, SlashAndColonSeparate) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/pub/file.txt", "/pub/", "file.txt"},
        {"/pub/dir/", "/pub/dir/", ""},
        {"file", "", "file"},
        {"C:name", "C:", "name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extractRemoteFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(extractRemoteFileName(c.path), c.name) << c.path;
    }
    // Backslashes come back as forward slashes in the folder part.
    EXPECT_EQ(extractRemoteFilePath("\\pub\\x\\file"), "/pub/x/");
}

TEST(TrailingCharacters, Table) {
    // Surrounding spaces are ignored before the last character is checked against '/'. A blank or
    // empty text is not counted as lacking one.
    EXPECT_TRUE(lacksTrailingBackslash("/home/u"));
    EXPECT_TRUE(lacksTrailingBackslash("  /home/u  "));
    EXPECT_FALSE(lacksTrailingBackslash("/home/u/ "));
    EXPECT_FALSE(lacksTrailingBackslash("   "));
    EXPECT_FALSE(lacksTrailingBackslash(""));

    EXPECT_EQ(ensureTrailingChar("", '/'), "/");
    EXPECT_EQ(ensureTrailingChar("/a", '/'), "/a/");
    EXPECT_EQ(ensureTrailingChar("/a/", '/'), "/a/");

    // All repeated trailing characters go, down to an empty string.
    EXPECT_EQ(stripTrailingChar("/a///", '/'), "/a");
    EXPECT_EQ(stripTrailingChar("///", '/'), "");
    EXPECT_EQ(stripTrailingChar("/a", '/'), "/a");
}
