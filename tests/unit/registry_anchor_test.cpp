// The extra connection a session holds on the settings store: it spares the other connections
// the fold-back of the log on close, loses nothing, and never touches a store that replaced
// the one it holds.
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryAnchor.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryAnchor;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "\\Software\\Vorsen\\Tandrel\\1.2";

void write(const std::string& file, const std::string& value) {
    Registry(file).writeString(kKey, "v", value);
}

std::string read(const std::string& file) {
    return Registry(file).readString(kKey, "v");
}

TEST(RegistryAnchor, OtherConnectionsCloseWithoutFoldingTheLogBackAndNothingIsLost) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "registry.sqlite").string();
    const std::string log = file + "-wal";
    write(file, "before");
    // Without an anchor the last close folds the log back and removes it.
    EXPECT_FALSE(fs::exists(log));
    {
        const RegistryAnchor anchor(file);
        ASSERT_TRUE(anchor.holding());
        write(file, "during");
        EXPECT_TRUE(fs::exists(log));
        EXPECT_EQ(read(file), "during");
    }
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(read(file), "during");
}

TEST(RegistryAnchor, AMissingStoreIsNotCreatedAndAReplacedOneIsLeftAlone) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "registry.sqlite").string();
    {
        const RegistryAnchor none(file);
        EXPECT_FALSE(none.holding());
    }
    EXPECT_FALSE(fs::exists(file));

    write(file, "old");
    auto anchor = std::make_unique<RegistryAnchor>(file);
    // The store is removed and a new one made while the anchor holds the old one; something
    // else holds the new one open, so its log is live.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file + suffix);
    write(file, "new");
    const RegistryAnchor other(file);
    write(file, "newer");
    ASSERT_TRUE(fs::exists(file + "-wal"));
    anchor.reset();
    EXPECT_TRUE(fs::exists(file + "-wal"));
    EXPECT_EQ(read(file), "newer");
}

} // namespace
