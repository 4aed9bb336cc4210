/*
 * Checks the helpers that read a listing's permission text ("-rwxr-xr-x" style): the octal digits
 * it sums to, the per-position read/write/execute tests, the first-letter kind tests, and the
 * nine-box flag array. The tables settle how short, empty, upper-case and special-bit (s, S, t, T)
 * texts are read.
 */
#include "shared/Permissions.h"

#include <gtest/gtest.h>

using namespace tandrel;

// Leading zero digits are dropped ("644" not "0644", and "0" for nothing set). Missing trailing
// positions count as unset ("-rw" gives 600). In this helper upper-case R/W count, but s, S and t
// do not. For example, "-rwsr-Sr-x" gives owner 4+2, group 4 and others 4+1, which is 645.
TEST(PermissionsToOctal, Table) {
    const struct {
        const char* perms;
        const char* octal;
    } cases[] = {
        {"-rwxr-xr-x", "755"}, {"-rw-r--r--", "644"}, {"drwxrwxrwt", "776"}, {"-rwsr-Sr-x", "645"},
        {"-RW-------", "600"}, {"----------", "0"},   {"-rw", "600"},        {"", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissionsToOctal(c.perms), c.octal) << c.perms;
}

TEST(PermissionLetters, EachPositionHasItsOwnLetter) {
    using Check = bool (*)(std::string_view);
    const Check tests[] = {ownerCanRead,  ownerCanWrite,  ownerCanExecute,
                           groupCanRead,  groupCanWrite,  groupCanExecute,
                           othersCanRead, othersCanWrite, othersCanExecute};
    // For each i, only position i+1 carries its own letter from "rwxrwxrwx". Every one of the nine
    // checks must answer true for its own position and false for all the others.
    for (std::size_t i = 0; i < 9; ++i) {
        std::string only = "----------";
        only[i + 1] = "rwxrwxrwx"[i];
        for (std::size_t j = 0; j < 9; ++j)
            EXPECT_EQ(tests[j](only), i == j) << only << " test " << j;
    }
    // A nine-character text has no others-execute position, which reads as not set.
    EXPECT_FALSE(othersCanExecute("-rwxrwxrw"));
}

TEST(EntryKinds, FirstLetterAndOwnerReadWrite) {
    EXPECT_TRUE(isDirectoryEntry("drwxr-xr-x"));
    // An upper-case "D" also marks a folder. The link test does not skip leading spaces.
    EXPECT_TRUE(isDirectoryEntry("D"));
    EXPECT_FALSE(isDirectoryEntry("-rw-r--r--"));
    EXPECT_FALSE(isDirectoryEntry(""));
    EXPECT_TRUE(isLinkEntry("lrwxrwxrwx"));
    EXPECT_FALSE(isLinkEntry(" lrwxrwxrwx"));

    EXPECT_TRUE(hasOwnerReadWrite("-rw-------"));
    // This check trims spaces and ignores case, but needs both r and w.
    EXPECT_TRUE(hasOwnerReadWrite("  -RW "));
    EXPECT_FALSE(hasOwnerReadWrite("-r--------"));
    EXPECT_FALSE(hasOwnerReadWrite("-r"));
}

// The properties windows' boxes and the digits they send: the text read into boxes and the
// boxes summed back give the same digits, and only "r", "w", "x" in their own places count.
TEST(PermissionFlags, BoxesFromTheTextAndDigitsFromTheBoxes) {
    const struct {
        const char* perms;
        const char* boxes; // "rwx" letters where a box is checked
        const char* octal;
    } cases[] = {
        {"-rw-r--r--", "rw-r--r--", "644"}, {"----------", "---------", "0"},
        {"----r--r--", "---r--r--", "44"},  {"-rwsr-xr-x", "rw-r-xr-x", "655"},
        {"drwxrwxrwT", "rwxrwxrw-", "776"}, {"lrwxrwxrwx", "rwxrwxrwx", "777"},
        {"-r", "r--------", "400"},
    };
    for (const auto& c : cases) {
        const PermissionFlags flags = permissionFlags(c.perms);
        std::string boxes;
        // Box i shows "rwx"[i % 3] when set, so the nine boxes print like the permission text
        // without its first letter.
        for (std::size_t i = 0; i < flags.size(); ++i)
            boxes += flags[i] ? "rwx"[i % 3] : '-';
        EXPECT_EQ(boxes, c.boxes) << c.perms;
        EXPECT_EQ(flagsToOctal(flags), c.octal) << c.perms;
    }
}
