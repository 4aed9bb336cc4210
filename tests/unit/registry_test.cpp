/*
 * Exercises the settings store that keeps registry-style keys and values in a file: how names are
 * matched, kept and ordered, how the two value types read back, and what deletion and transactions
 * do. Each RegistryTest gets a fresh store file from TempRegistry and one Registry connected to
 * it. The RegistryFile tests build their own files to check the file's mode, a corrupt file,
 * opening only existing stores, and two processes writing at once. Several tests open a second or
 * default-path Registry to show writes reach the file, not just one object.
 */
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Registry;
using platform::RegistryError;
using platform::RegValue;
using platform::ValueType;

namespace {

constexpr const char* kRoot = "\\Software\\Vorsen\\Tandrel\\1.2";

// temp is declared before reg, since members are built in declaration order and reg needs temp's
// file name.
class RegistryTest : public ::testing::Test {
protected:
    testsupport::TempRegistry temp;
    Registry reg{temp.file()};
};

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirCase) {
    reg.writeString("Software\\Vorsen\\Tandrel\\1.2\\connect", "Host", "a");
    // Same key and value by other spellings, with and without the leading and trailing "\".
    EXPECT_EQ(reg.readString("\\SOFTWARE\\vorsen\\TANDREL\\1.2\\Connect\\", "host"), "a");
    // Other spellings of the same key and value update the existing value. The first spellings,
    // "Host" and "connect", are the ones listed back.
    reg.writeString(std::string(kRoot) + "\\CONNECT", "HOST", "b");
    EXPECT_EQ(reg.values(std::string(kRoot) + "\\connect").size(), 1u);
    EXPECT_EQ(reg.valueNames(std::string(kRoot) + "\\connect").front(), "Host");
    EXPECT_EQ(reg.subKeyNames(kRoot), std::vector<std::string>{"connect"});
    EXPECT_EQ(reg.readString(std::string(kRoot) + "\\connect", "Host"), "b");
}

TEST_F(RegistryTest, AbsentValuesAndKeys) {
    EXPECT_FALSE(reg.keyExists(kRoot));
    // An absent string reads as "", but an absent integer throws MissingValue.
    EXPECT_EQ(reg.readString(kRoot, "nothing"), "");
    EXPECT_THROW(reg.readInt(kRoot, "ThreadCount"), platform::MissingValue);
    EXPECT_FALSE(reg.valueExists(kRoot, "ThreadCount"));
    EXPECT_TRUE(reg.subKeyNames(kRoot).empty());
    // Deleting something absent reports false rather than throwing.
    EXPECT_FALSE(reg.deleteValue(kRoot, "x"));
    EXPECT_FALSE(reg.deleteTree(kRoot));
    // Reading never creates anything.
    EXPECT_FALSE(reg.keyExists("\\Software"));
}

TEST_F(RegistryTest, TypesSurviveAndReplace) {
    struct Case {
        const char* name;
        bool isInt;
        std::int32_t number;
        const char* text;
    } cases[] = {
        {"zero", true, 0, ""},
        {"max", true, INT32_MAX, ""},
        {"min", true, INT32_MIN, ""},
        {"minusOne", true, -1, ""},
        {"empty", false, 0, ""},
        {"digits", false, 0, "42"},
        {"utf8", false, 0, "caf\xc3\xa9 \xe2\x82\xac"},
        {"binaryish", false, 0, "a\tb\x01\x7f\xff"},
        {"quote", false, 0, "it's \"quoted\" \\ back"},
    };
    // All values are written before any is read, so each read also shows that later writes to the
    // same key did not disturb it.
    for (const auto& c : cases) {
        if (c.isInt)
            reg.writeInt(kRoot, c.name, c.number);
        else
            reg.writeString(kRoot, c.name, c.text);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = reg.readValue(kRoot, c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, c.isInt ? ValueType::Int : ValueType::String);
        if (c.isInt)
            EXPECT_EQ(reg.readInt(kRoot, c.name), c.number);
        else
            EXPECT_EQ(reg.readString(kRoot, c.name), c.text);
    }
    // A number stored as text is not an integer; an integer reads as text in decimal.
    EXPECT_THROW(reg.readInt(kRoot, "digits"), RegistryError);
    // INT32_MIN comes back as its full decimal text.
    EXPECT_EQ(reg.readString(kRoot, "min"), "-2147483648");
    // Replacing a value changes its type and keeps its place.
    reg.writeString(kRoot, "ZERO", "now text");
    EXPECT_EQ(reg.readValue(kRoot, "zero")->type, ValueType::String);
    // After replacement the value is still listed first and under its old spelling "zero", not
    // "ZERO".
    EXPECT_EQ(reg.valueNames(kRoot).front(), "zero");
}

TEST_F(RegistryTest, OrderOfSubKeysAndValues) {
    for (const char* k : {"beta", "Alpha", "gamma", "alpha2", "|1|", "10.0.0.1"})
        reg.createKey(std::string(kRoot) + "\\connect\\" + k);
    // Subkeys sort by name without regard to case, by character code: digits first, then letters,
    // then '|'. Values keep the order they were first written: w2, c1, B, a.
    EXPECT_EQ(reg.subKeyNames(std::string(kRoot) + "\\connect"),
              (std::vector<std::string>{"10.0.0.1", "Alpha", "alpha2", "beta", "gamma", "|1|"}));
    for (const char* v : {"w2", "c1", "B", "a"})
        reg.writeInt(kRoot, v, 1);
    EXPECT_EQ(reg.valueNames(kRoot), (std::vector<std::string>{"w2", "c1", "B", "a"}));
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelowOnly) {
    const std::string host = std::string(kRoot) + "\\connect\\example.org";
    reg.writeString(host, "port", "21");
    reg.writeString(host + "\\|1|", "username", "x");
    reg.writeString(host + "\\folders\\deep\\deeper", "v", "y");
    reg.writeString(std::string(kRoot) + "\\connect\\other", "port", "2121");
    reg.writeInt(std::string(kRoot) + "\\connect", "keep", 7);

    // The key is named here in other case; the deletion still removes the key, its "|1|" account
    // and the deeper folders, while the sibling "other" and the parent's value stay.
    EXPECT_TRUE(reg.deleteTree(std::string(kRoot) + "\\CONNECT\\Example.org"));
    EXPECT_FALSE(reg.keyExists(host));
    EXPECT_FALSE(reg.keyExists(host + "\\|1|"));
    EXPECT_EQ(reg.readString(host + "\\folders\\deep\\deeper", "v"), "");
    EXPECT_EQ(reg.readString(std::string(kRoot) + "\\connect\\other", "port"), "2121");
    EXPECT_EQ(reg.readInt(std::string(kRoot) + "\\connect", "keep"), 7);
    // Recreating a deleted key starts empty.
    reg.createKey(host);
    EXPECT_TRUE(reg.values(host).empty());
    EXPECT_TRUE(reg.subKeyNames(host).empty());
    // Deleting the root key is refused with an error.
    EXPECT_THROW(reg.deleteTree("\\"), RegistryError);
}

TEST_F(RegistryTest, NamesAreNeverSplitOrNormalised) {
    // ".." is kept as a literal key name and not treated as a parent step, and dots in value names
    // are not split.
    reg.writeString(std::string(kRoot) + "\\connect\\..", "name.with.dots", "v");
    EXPECT_TRUE(reg.keyExists(std::string(kRoot) + "\\connect\\.."));
    EXPECT_EQ(reg.subKeyNames(std::string(kRoot) + "\\connect"), std::vector<std::string>{".."});
    EXPECT_EQ(reg.readString(std::string(kRoot) + "\\connect\\..", "name.with.dots"), "v");
}

TEST_F(RegistryTest, TransactionIsAllOrNothing) {
    reg.writeInt(kRoot, "before", 1);
    // The exception is passed on to the caller after every change made inside is rolled back,
    // including the deletion.
    EXPECT_THROW(reg.transaction([&] {
        reg.writeInt(kRoot, "inside", 2);
        reg.deleteValue(kRoot, "before");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_FALSE(reg.valueExists(kRoot, "inside"));
    EXPECT_EQ(reg.readInt(kRoot, "before"), 1);
}

TEST(RegistryFile, CreatedOwnerOnlyAndSeenByOtherConnections) {
    testsupport::TempRegistry temp;
    {
        Registry a(temp.file());
        a.writeInt(kRoot, "x", 1);
        struct stat st {};
        ASSERT_EQ(stat(temp.file().c_str(), &st), 0);
        // The store file is created with owner-only read and write (0600).
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // No caching: another connection sees the write, and a change it makes is seen back.
        Registry b(temp.file());
        EXPECT_EQ(b.readInt(kRoot, "x"), 1);
        b.writeInt(kRoot, "x", 2);
        EXPECT_EQ(a.readInt(kRoot, "x"), 2);
    }
    // While a TempRegistry lives, the default path is its file.
    EXPECT_EQ(Registry::defaultPath(), temp.file());
}

TEST(RegistryFile, CorruptFileIsReportedByNameAndLeftAlone) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "registry.sqlite").string();
    // 5000 bytes of 'x' are not a readable store. The error must name the file, and the file's
    // bytes must be left exactly as they were.
    const std::string junk(5000, 'x');
    std::ofstream(file) << junk;
    try {
        Registry reg(file);
        reg.readString(kRoot, "x");
        FAIL() << "a corrupt file was accepted";
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    std::ifstream in(file);
    std::string back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, junk);
}

// A store that must exist is opened while it does, and a removed one stays removed, whether
// the caller asks for that or the file was marked before. Other stores are not affected.
TEST(RegistryFile, AStoreOpenedExistingOnlyIsNeverCreated) {
    testsupport::TempDir dir;
    auto path = [&](const char* name) { return (dir.path() / name).string(); };
    // A store is fully gone only when the main file and its "-wal" and "-shm" companions are
    // removed.
    auto gone = [](const std::string& file) {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file + suffix);
    };
    EXPECT_THROW(Registry(path("never.sqlite"), Registry::Open::ExistingOnly), RegistryError);
    EXPECT_FALSE(std::filesystem::exists(path("never.sqlite")));

    Registry(path("marked.sqlite")).writeInt(kRoot, "x", 1);
    // Once marked, the file must already exist for any later open of that path, in either mode.
    // After removal, a plain open fails naming the file and does not recreate it.
    Registry::openOnlyIfExists(path("marked.sqlite"));
    EXPECT_EQ(Registry(path("marked.sqlite")).readInt(kRoot, "x"), 1);
    EXPECT_EQ(Registry(path("marked.sqlite"), Registry::Open::ExistingOnly).readInt(kRoot, "x"), 1);
    gone(path("marked.sqlite"));
    try {
        Registry(path("marked.sqlite")).writeInt(kRoot, "x", 2);
        FAIL() << "a removed store came back";
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find(path("marked.sqlite")), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path("marked.sqlite")));

    // The mark applies to that path alone; a fresh path is still created on first write.
    Registry(path("other.sqlite")).writeInt(kRoot, "x", 3);
    EXPECT_TRUE(std::filesystem::exists(path("other.sqlite")));
}

// Two processes writing into one key at the same time lose nothing.
TEST(RegistryFile, ConcurrentWritersFromTwoProcesses) {
    testsupport::TempRegistry temp;
    constexpr int kPerProcess = 500;
    // The store and key are made before forking, so both children open an existing file and only
    // add values.
    Registry(temp.file()).createKey(kRoot);
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            int rc = 0;
            try {
                Registry reg(temp.file());
                for (int i = 0; i < kPerProcess; ++i)
                    reg.writeInt(kRoot, "p" + std::to_string(p) + "_" + std::to_string(i), i);
            } catch (...) {
                rc = 1;
            }
            // _exit ends the child without running atexit handlers or static destructors, so the
            // test framework does not report or tear down twice. The exit code carries success (0)
            // or a caught exception (1).
            _exit(rc);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry reg(temp.file());
    // Both children's 500 names must all be present, 1000 in all; every 37th value is then read
    // back.
    ASSERT_EQ(reg.values(kRoot).size(), 2u * kPerProcess);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; i += 37)
            EXPECT_EQ(reg.readInt(kRoot, "p" + std::to_string(p) + "_" + std::to_string(i)), i);
}

} // namespace
