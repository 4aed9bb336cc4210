// The shared blocks of a server-to-server copy: owner-only, bounded, and never left behind by
// the process that made them.
#include "platform/ipc/SharedBlock.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ipc::SharedBlock;

namespace {

// An id no live process of this test would use.
std::int64_t testId(int n) {
    return 3'000'000'000LL + ::getpid() * 10LL + n;
}

std::string shmFile(std::int64_t id) {
    return "/dev/shm" + SharedBlock::nameFor(id);
}

TEST(SharedBlock, TextGoesAcrossAndTheCreatorRemovesTheName) {
    const auto id = testId(1);
    {
        auto mine = SharedBlock::create(id);
        ASSERT_TRUE(mine);
        struct stat st {};
        ASSERT_EQ(::stat(shmFile(id).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 10000);

        EXPECT_TRUE(mine->write("a/b.txt"));
        auto theirs = SharedBlock::open(id);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->read(), "a/b.txt");
        EXPECT_TRUE(theirs->write("127,0,0,2,19,137"));
        EXPECT_EQ(mine->read(), "127,0,0,2,19,137");
        // The opener going away leaves the block to its creator.
        theirs.reset();
        EXPECT_TRUE(SharedBlock::exists(id));
    }
    EXPECT_FALSE(SharedBlock::exists(id));
    EXPECT_FALSE(std::filesystem::exists(shmFile(id)));
    EXPECT_FALSE(SharedBlock::open(id));
}

TEST(SharedBlock, AtMostNineThousandNineHundredNinetyNineBytesAndTheNul) {
    auto block = SharedBlock::create(testId(2));
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->write(std::string(9999, 'x')));
    EXPECT_EQ(block->read().size(), 9999u);
    EXPECT_FALSE(block->write(std::string(20000, 'y')));
    EXPECT_EQ(block->read(), std::string(9999, 'y'));
    // A shorter text replaces the longer one entirely.
    block->write("short");
    EXPECT_EQ(block->read(), "short");
}

TEST(SharedBlock, AStaleBlockOfACrashedRunIsReplacedNotReused) {
    const auto id = testId(3);
    {
        // What a crashed run leaves: a block of the right size with its last text.
        std::string content = "left over";
        content.resize(SharedBlock::kSize, '\0');
        FILE* f = std::fopen(shmFile(id).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(SharedBlock::open(id)->read(), "left over");
    auto fresh = SharedBlock::create(id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->read(), "");
    fresh.reset();
    EXPECT_FALSE(SharedBlock::exists(id));
}

TEST(SharedBlock, AnObjectOfAnotherSizeIsNoPartnersBlock) {
    const auto id = testId(4);
    const std::string file = shmFile(id);
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a block", f);
        std::fclose(f);
    }
    EXPECT_FALSE(SharedBlock::open(id));
    SharedBlock::remove(id);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
