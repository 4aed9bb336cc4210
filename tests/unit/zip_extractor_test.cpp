// Unpacking update archives: what lands where, and archives that try to write outside the
// folder, which must leave no trace anywhere.
#include "platform/zip/ZipExtractor.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace testsupport;
using platform::zip::extractAll;
using platform::zip::ZipError;

namespace {

// Every path below `root`, links not followed.
std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> out;
    // The iterator does not enter symlinked folders by default, so a link to outside is listed but
    // not followed.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it)
        out.push_back(it->path().lexically_relative(root).string()); // links not resolved
    // Sorting makes two listings of the same tree compare equal whatever order the iterator used.
    std::sort(out.begin(), out.end());
    return out;
}

// Each instance has its own TempDir, so target and outside are siblings, and the archive lies
// beside them rather than inside target.
struct Playground {
    TempDir top;                               // holds both folders and the archive
    fs::path target = top.path() / "install";  // where the archive goes
    fs::path outside = top.path() / "outside"; // must stay empty
    fs::path archive = top.path() / "update.zip";
    Playground() {
        fs::create_directories(target);
        fs::create_directories(outside);
    }
};

} // namespace

TEST(ZipExtractor, UnpacksFoldersFilesModesAndInnerLinksReplacingWhatExists) {
    Playground p;
    writeFile(p.target / "tandrel", "old program");
    writeFile(p.target / "keep.txt", "not in the archive");
    makeZip(p.archive, {{"tandrel", "new program", 0100755},
                        {"docs/", "", 040755},
                        {"docs/readme.txt", "hello"},
                        {"lib/libx.so.1", "library"},
                        zipLink("lib/libx.so", "libx.so.1")});

    const auto written = extractAll(p.archive.string(), p.target.string());

    // The count includes the docs/ folder entry and the link, not only the three files.
    EXPECT_EQ(written.size(), 5u);
    EXPECT_EQ(readFile(p.target / "tandrel"), "new program");
    EXPECT_EQ(readFile(p.target / "docs/readme.txt"), "hello");
    EXPECT_EQ(readFile(p.target / "keep.txt"), "not in the archive");
    EXPECT_TRUE(fs::is_symlink(p.target / "lib/libx.so"));
    EXPECT_EQ(fs::read_symlink(p.target / "lib/libx.so"), "libx.so.1");
    struct stat st {};
    ASSERT_EQ(::stat((p.target / "tandrel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((p.target / "docs/readme.txt").c_str(), &st), 0);
    // An entry with no mode gets 0644, while the 0100755 entry keeps 0755.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No half-written leftovers beside the real names.
    for (const auto& name : treeOf(p.target)) {
        // The two markers are names of temporaries used while unpacking, and none of them may
        // remain once extraction succeeds.
        EXPECT_EQ(name.find(".tandrel-unpack"), std::string::npos) << name;
        EXPECT_EQ(name.find(".tandrel-old"), std::string::npos) << name;
    }
}

// Every case must throw ZipError and leave no trace in target, outside, the top folder or the
// absolute path. That includes a valid entry such as good.txt that comes before the bad one.
TEST(ZipExtractor, RefusesArchivesThatReachOutsideAndWritesNothing) {
    // probe serves only for its absolute path. Each case below builds its own Playground.
    Playground probe; // only to know the absolute path of a place outside
    const std::string absolute = (probe.outside / "abs-evil").string();
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"parent folder", {{"good.txt", "fine"}, {"../evil", "bad"}}},
        {"parent inside the path", {{"a/../../evil", "bad"}}},
        {"absolute path", {{absolute, "bad"}}},
        {"backslash names", {{"..\\evil", "bad"}}},
        {"dot component", {{"./a/./b", "bad"}}},
        {"link climbing out", {zipLink("out", "../outside"), {"out/evil", "bad"}}},
        {"link to an absolute place", {zipLink("abs", probe.outside.string())}},
        {"link climbing through another link", {zipLink("d", "."), zipLink("up", "d/../..")}},
        {"device", {{"dev", "", 0020644}}},
    };
    for (const auto& c : cases) {
        Playground p;
        makeZip(p.archive, c.entries);
        EXPECT_THROW(extractAll(p.archive.string(), p.target.string()), ZipError) << c.what;
        EXPECT_TRUE(treeOf(p.target).empty()) << c.what;
        EXPECT_TRUE(treeOf(p.outside).empty()) << c.what;
        EXPECT_FALSE(fs::exists(p.top.path() / "evil")) << c.what;
        EXPECT_FALSE(fs::exists(probe.outside / "abs-evil")) << c.what;
    }
}

TEST(ZipExtractor, NeverWritesThroughALinkAlreadyInTheFolder) {
    Playground p;
    // Both links exist before extraction. An entry under plugins/ would land in outside, so the
    // whole archive is refused.
    fs::create_directory_symlink(p.outside, p.target / "plugins");
    fs::create_symlink(p.outside / "victim", p.target / "config");
    makeZip(p.archive, {{"plugins/evil.so", "bad"}});
    EXPECT_THROW(extractAll(p.archive.string(), p.target.string()), ZipError);
    EXPECT_TRUE(treeOf(p.outside).empty());

    // A file entry over an existing link replaces the link; the file it named is not touched.
    makeZip(p.archive, {{"config", "new"}});
    // No EXPECT_THROW here, so a throw would fail the test. This entry must succeed.
    extractAll(p.archive.string(), p.target.string());
    EXPECT_FALSE(fs::is_symlink(p.target / "config"));
    EXPECT_EQ(readFile(p.target / "config"), "new");
    // The link is replaced, not written through, so its target file is never created.
    EXPECT_FALSE(fs::exists(p.outside / "victim"));
}

TEST(ZipExtractor, RefusesBrokenArchivesAndOversizedOnes) {
    Playground p;
    // The bytes start with a zip local-header signature but are not a valid archive.
    writeFile(p.archive, "PK\3\4 this is not a zip archive");
    EXPECT_THROW(extractAll(p.archive.string(), p.target.string()), ZipError);

    makeZip(p.archive, {{"big.bin", std::string(4096, 'x')}, {"small", "y"}});
    platform::zip::ExtractLimits limits;
    limits.maxTotalBytes = 1000;
    EXPECT_THROW(extractAll(p.archive.string(), p.target.string(), limits), ZipError);
    // Resetting to defaults first means each attempt trips only one limit: 1000 total bytes
    // against 4096, then 1 entry against 2.
    limits = {};
    limits.maxEntries = 1;
    EXPECT_THROW(extractAll(p.archive.string(), p.target.string(), limits), ZipError);
    EXPECT_TRUE(treeOf(p.target).empty());
}

// Entries that pass every check but fail while being written: the folder is put back as it
// was, old files restored and nothing of the archive left (no link, no folder, no backup).
TEST(ZipExtractor, AFailureWhileWritingLeavesTheFolderAsItWas) {
    // Both cases write tandrel before failing on a later entry. One fails at a link of the same
    // archive, the other at a file where the plugins folder stands.
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"entry through a link of the same archive",
         {{"tandrel", "new program", 0100755},
          zipLink("x", "d"),
          zipLink("d/l", "target"),
          {"x/evil", "bad"}}},
        {"file where a folder stands",
         {{"tandrel", "new program", 0100755}, {"new/a.txt", "a"}, {"plugins", "a file"}}},
    };
    for (const auto& c : cases) {
        Playground p;
        writeFile(p.target / "tandrel", "old program");
        fs::create_symlink("tandrel", p.target / "program-link");
        writeFile(p.target / "plugins/kept.so", "plugin");
        // Snapshot of the tree before extraction: after the failure it must match entry for entry,
        // including the program-link symlink and plugins/kept.so.
        const auto before = treeOf(p.target);
        makeZip(p.archive, c.entries);
        EXPECT_THROW(extractAll(p.archive.string(), p.target.string()), ZipError) << c.what;
        EXPECT_EQ(treeOf(p.target), before) << c.what;
        EXPECT_EQ(readFile(p.target / "tandrel"), "old program") << c.what;
        EXPECT_EQ(fs::read_symlink(p.target / "program-link"), "tandrel") << c.what;
        EXPECT_TRUE(treeOf(p.outside).empty()) << c.what;
    }
}
