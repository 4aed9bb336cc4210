// Where each item of a server-to-server copy is read and written, and what the master takes
// for the target's address.
#include "core/engine/FxpJobs.h"

#include <gtest/gtest.h>

using namespace tandrel;

namespace {

TEST(FxpJobs, EachItemIsReadWhereItIsAndWrittenBelowTheTargetsFolder) {
    struct Case {
        const char* item;
        const char* name;
        const char* from;
        const char* to;
    };
    const std::string base = "/pub/docs/";
    const Case cases[] = {
        // The file list's selection: names in the folder shown, and their paths.
        {"a.txt", "a.txt", "/pub/docs/", ""},
        {"/pub/docs/a.txt", "a.txt", "/pub/docs/", ""},
        // Below the folder shown (a search result there): the folders stay.
        {"sub/deeper/b.txt", "b.txt", "/pub/docs/sub/deeper/", "sub/deeper/"},
        {"/pub/docs/sub/b.txt", "b.txt", "/pub/docs/sub/", "sub/"},
        // The folder tree's own folder, with or without its slash.
        {"/pub/docs", "docs", "/pub/", ""},
        {"/pub/docs/", "docs", "/pub/", ""},
        // Elsewhere on the server: by its own name into the target's folder.
        {"/other/c.txt", "c.txt", "/other/", ""},
        {"/pub/docsx/d.txt", "d.txt", "/pub/docsx/", ""},
        {"/top.txt", "top.txt", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto jobs = fxpJobsFor({c.item}, base);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].name, c.name);
        EXPECT_EQ(jobs[0].from, c.from);
        EXPECT_EQ(jobs[0].to, c.to);
    }
    // The root has no name to copy under.
    EXPECT_TRUE(fxpJobsFor({"/", "", "//"}, base).empty());
}

TEST(FxpJobs, OnlyAnAddressTheTargetWroteIsTaken) {
    struct Case {
        const char* block;
        const char* written;
        const char* address; // nullptr: none
    };
    const Case cases[] = {
        {"127,0,0,2,19,137", "a.txt", "127,0,0,2,19,137"},
        {" 127, 0, 0, 2, 19, 137", "a.txt", "127,0,0,2,19,137"},
        // Never written over: the file's own name is not an address.
        {"127,0,0,3,4,1", "127,0,0,3,4,1", nullptr},
        {"dir/127,0,0,3,4,1", "dir/127,0,0,3,4,1", nullptr},
        {"", "a.txt", nullptr},
        {"127,0,0,2,19", "a.txt", nullptr},
        {"127,0,0,256,19,137", "a.txt", nullptr},
        {"127,0,0,2,19,137,1", "a.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const auto got = fxpAddressFromBlock(c.block, c.written);
        if (!c.address)
            EXPECT_FALSE(got.has_value()) << *got;
        else
            EXPECT_EQ(got.value_or("none"), c.address);
    }
}

} // namespace
