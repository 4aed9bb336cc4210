/*
 * Tests the settings layer, which keeps program options in the registry wrapper under kRootKey and
 * kStayAliveKey. The SettingsTest fixture holds a testsupport::TempRegistry for each test, and
 * SetUp creates the root key, so every fixture test starts with that key present and empty. The
 * tests fix several behaviours: how stored words map to view styles, which integer values must
 * exist, how the keep-alive list is laid out as numbered c/w value pairs, how program paths are
 * built from the install folder, when a start counts as coming from the launcher, and where the
 * per-user work folder goes.
 */
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/LaunchArgs.h"
#include "shared/Settings.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tandrel;

namespace {

// The tree_ member is constructed before gtest calls SetUp, so the key that SetUp creates lands in
// the tree that tree_ provides.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Registry().createKey(kRootKey); }
    // Returns a fresh Registry handle by value. Tests use it where a local variable reads better
    // than repeating platform::Registry().
    platform::Registry reg() { return platform::Registry(); }
    testsupport::TempRegistry tree_;
};

} // namespace

// Reading is case-sensitive. Only the exact words Icon, List and Details give 0, 2 and 3, while an
// empty, lowercase or unknown word gives 3. Writing stores style 1, and any value outside the
// known ones such as 7, as Details, so style 1 does not survive a write and read.
TEST_F(SettingsTest, ViewStyleMapping) {
    const struct {
        const char* stored;
        int style;
    } reads[] = {{"Icon", 0}, {"List", 2}, {"Details", 3}, {"", 3}, {"icon", 3}, {"Small", 3}};
    for (const auto& r : reads) {
        platform::Registry().writeString(kRootKey, "viewStyle", r.stored);
        // Streaming r.stored names the failing row in the test output.
        EXPECT_EQ(getViewStyle(), r.style) << r.stored;
    }
    const struct {
        int style;
        const char* stored;
    } writes[] = {{0, "Icon"}, {2, "List"}, {3, "Details"}, {1, "Details"}, {7, "Details"}};
    for (const auto& w : writes) {
        setViewStyle(w.style);
        EXPECT_EQ(platform::Registry().readString(kRootKey, "viewStyle"), w.stored) << w.style;
    }
}

// These getters throw platform::MissingValue when the value was never written, with no default.
// The copy-URL values tested next behave differently.
TEST_F(SettingsTest, IntegersMustExist) {
    EXPECT_THROW(getThreadCount(), platform::MissingValue);
    EXPECT_THROW(getAddressbarVisible(), platform::MissingValue);
    platform::Registry().writeInt(kRootKey, "threadcount", 7);
    EXPECT_EQ(getThreadCount(), 7);

    setStatusbarVisible(false);
    EXPECT_EQ(platform::Registry().readInt(kRootKey, "StatusbarVisible"), 0);
    EXPECT_FALSE(getStatusbarVisible());
    platform::Registry().writeInt(kRootKey, "StatusbarVisible", 2); // only exactly 1 is on
    EXPECT_FALSE(getStatusbarVisible());
    setStatusbarVisible(true);
    EXPECT_TRUE(getStatusbarVisible());
}

// Both getters return false when nothing is stored. After setCopyURLWPassword(true, false) both
// return true, and after (false, true) both return false.
TEST_F(SettingsTest, CopyUrlQuestionValuesMayBeAbsent) {
    EXPECT_FALSE(getCopyURLWPassword());
    EXPECT_FALSE(getCopyURLWPasswordAsked());
    setCopyURLWPassword(true, false);
    EXPECT_TRUE(getCopyURLWPassword());
    EXPECT_TRUE(getCopyURLWPasswordAsked());
    setCopyURLWPassword(false, true);
    EXPECT_FALSE(getCopyURLWPassword());
    EXPECT_FALSE(getCopyURLWPasswordAsked());
}

// The file stored under AA2 is returned only while the integer AA- is 1. When AA- is absent or 0,
// or when the event (3 here) has no file, the result is empty.
TEST_F(SettingsTest, EventSoundOnlyWhenSoundsAreOn) {
    platform::Registry().writeString(kRootKey, "AA2", "/sounds/done.wav");
    EXPECT_EQ(getEventSoundFile(2), "");
    platform::Registry().writeInt(kRootKey, "AA-", 1);
    EXPECT_EQ(getEventSoundFile(2), "/sounds/done.wav");
    EXPECT_EQ(getEventSoundFile(3), "");
    platform::Registry().writeInt(kRootKey, "AA-", 0);
    EXPECT_EQ(getEventSoundFile(2), "");
}

// The reader walks c1/w1, c2/w2 and onward, and stops at the first index with no command. With c3
// missing, the c4/w4 pair is never read.
TEST_F(SettingsTest, KeepAliveListStopsAtFirstGap) {
    auto r = reg();
    r.writeString(kStayAliveKey, "c1", "NOOP");
    r.writeInt(kStayAliveKey, "w1", 2);
    r.writeString(kStayAliveKey, "c2", "PWD");
    r.writeInt(kStayAliveKey, "w2", 3);
    r.writeString(kStayAliveKey, "c4", "SYST");
    r.writeInt(kStayAliveKey, "w4", 1);
    EXPECT_EQ(readKeepAliveList(), (std::vector<KeepAliveCommand>{{"NOOP", 2}, {"PWD", 3}}));

    // The writer replaces the whole list, so the stale c4 must not come back.
    writeKeepAliveList({{"STAT", 1}, {"NOOP", 2}, {"TYPE I", 3}});
    EXPECT_EQ(readKeepAliveList(),
              (std::vector<KeepAliveCommand>{{"STAT", 1}, {"NOOP", 2}, {"TYPE I", 3}}));
    EXPECT_FALSE(reg().valueExists(kStayAliveKey, "c4"));

    // Writing an empty list keeps the key itself, and reading it back gives an empty vector.
    writeKeepAliveList({});
    EXPECT_TRUE(reg().keyExists(kStayAliveKey));
    EXPECT_TRUE(readKeepAliveList().empty());
}

// Commands are trimmed at both ends of spaces, tabs, CR and LF, while inner spaces stay, as in
// "TYPE  I". A command that is empty or blank after trimming ends the list, even when it is the
// first entry.
TEST_F(SettingsTest, KeepAliveCommandsAreTrimmedAndABlankOneEndsTheList) {
    struct Row {
        std::vector<std::string> stored;
        std::vector<std::string> read;
    };
    const Row rows[] = {
        {{" NOOP ", "\tPWD\r\n", "STAT"}, {"NOOP", "PWD", "STAT"}},
        {{"NOOP", "   ", "PWD"}, {"NOOP"}},
        {{"NOOP", "", "PWD"}, {"NOOP"}},
        {{" \t", "NOOP"}, {}},
        {{"TYPE  I"}, {"TYPE  I"}},
    };
    for (const Row& row : rows) {
        auto r = reg();
        // Clears the previous row's values, so each row starts from an empty key. Without this,
        // entries left by a longer earlier row would be read as well.
        r.deleteTree(kStayAliveKey);
        for (std::size_t i = 0; i < row.stored.size(); ++i) {
            r.writeString(kStayAliveKey, "c" + std::to_string(i + 1), row.stored[i]);
            // Each wait value is just its index (w1 = 1 and so on); only the commands are checked
            // here.
            r.writeInt(kStayAliveKey, "w" + std::to_string(i + 1), static_cast<int>(i) + 1);
        }
        std::vector<std::string> read;
        for (const auto& k : readKeepAliveList())
            read.push_back(k.command);
        EXPECT_EQ(read, row.read) << ::testing::PrintToString(row.stored);
    }
}

// installDir adds the trailing slash when the stored folder lacks one, so both spellings give
// "/opt/tandrel/". programPath appends each Program's fixed file name to that folder.
TEST_F(SettingsTest, ProgramPathsWithOrWithoutTrailingSlash) {
    for (const char* dir : {"/opt/tandrel", "/opt/tandrel/"}) {
        platform::Registry().writeString(kRootKey, "InstallDir", dir);
        EXPECT_EQ(installDir(), "/opt/tandrel/");
        EXPECT_EQ(programPath(Program::Core), "/opt/tandrel/tandrel-core");
        EXPECT_EQ(programPath(Program::Launcher), "/opt/tandrel/tandrel");
        EXPECT_EQ(programPath(Program::Viewer), "/opt/tandrel/tandpeek");
        EXPECT_EQ(programPath(Program::Setup), "/opt/tandrel/tandrel-setup");
        EXPECT_EQ(programPath(Program::Reg), "/opt/tandrel/tandrel-reg");
    }
}

// This test uses no fixture, so the root key does not exist at first, and even the right arguments
// give false. Once the key exists, the call also needs exactly two arguments, with the second
// equal to "START" in that exact case. The QStringList overload follows the same rule.
TEST(StartedByLauncher, NeedsStartAndTheTree) {
    testsupport::TempRegistry tree;
    const char* start[] = {"tandrel-core", "START"};
    const char* other[] = {"tandrel-core", "start"};
    const char* extra[] = {"tandrel-core", "START", "x"};
    EXPECT_FALSE(isStartedByLauncher(2, start));
    platform::Registry().createKey(kRootKey);
    EXPECT_TRUE(isStartedByLauncher(2, start));
    EXPECT_TRUE(isStartedByLauncher(QStringList{"tandrel-core", "START"}));
    EXPECT_FALSE(isStartedByLauncher(2, other));
    EXPECT_FALSE(isStartedByLauncher(3, extra));
    EXPECT_FALSE(isStartedByLauncher(1, start));
    EXPECT_FALSE(isStartedByLauncher(QStringList{"START"}));
}

// workRoot takes XDG_CACHE_HOME, appends a fixed three-level path with a trailing slash, and
// creates that folder with owner-only mode 0700.
TEST(WorkRoot, PrivateFolderUnderTheCacheHome) {
    testsupport::TempDir tmp;
    const std::string cache = tmp.str() + "/cache";
    const char* old = std::getenv("XDG_CACHE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string root = workRoot();
    // The variable is restored right after the call, before any ASSERT can return early, so later
    // tests always see the original environment. When it was unset before, it is unset again
    // rather than set to empty.
    old ? setenv("XDG_CACHE_HOME", saved.c_str(), 1) : unsetenv("XDG_CACHE_HOME");

    EXPECT_EQ(root, cache + "/Vorsen/Tandrel/1.2/");
    struct stat st {};
    ASSERT_EQ(stat(root.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 0777 keeps only the permission bits, so the file-type bits in st_mode do not
    // disturb the compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
