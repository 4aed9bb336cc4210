// What a delete command carries and how its end is worded; the deleting itself is tested against
// real servers (integration/engine_remote_ops_test.cpp).
#include "core/engine/CommandArgs.h"
#include "core/engine/ops/Delete.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(RemoteDelete, SummaryGrammar) {
    struct Case {
        std::int64_t files, folders;
        const char* line;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "1 file deleted."},
        {0, 1, "1 folder deleted."},
        {2, 2, "2 files and 2 folders deleted."},
        {1, 1, "1 file and 1 folder deleted."},
        {3, 0, "3 files deleted."},
        {0, 12, "12 folders deleted."},
        {5000000000, 1, "5000000000 files and 1 folder deleted."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deleteSummary(c.files, c.folders), c.line) << c.files << "/" << c.folders;
}

TEST(RemoteDelete, ItemsKeepSeparatorsInNamesAndTellFilesFromFolders) {
    const std::string arg = joinCommandItems({"F/pub/a|b.txt", "D/pub/x>y/", "L/pub/100%", "F"});
    const auto items = parseDeleteItems(arg);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].path, "/pub/a|b.txt");
    EXPECT_FALSE(items[0].folder);
    // Any letter but "F" is a folder; a trailing "/" is not part of the name.
    EXPECT_EQ(items[1].path, "/pub/x>y");
    EXPECT_TRUE(items[1].folder);
    EXPECT_EQ(items[2].path, "/pub/100%");
    EXPECT_TRUE(items[2].folder);
}
