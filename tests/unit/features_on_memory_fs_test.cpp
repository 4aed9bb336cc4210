// The engine's features over a file system held in memory, with no FTP server at all: the
// proof that transfers with folder expansion, walks, delete, synchronisation and search ask
// nothing of the protocol beyond RemoteFs.
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/Delete.h"
#include "core/engine/ops/RemoteWalker.h"
#include "core/engine/ops/Search.h"
#include "core/engine/ops/SyncPlan.h"
#include "core/engine/ops/SyncTransfer.h"
#include "support/EngineFixture.h"
#include "support/MemoryFs.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

using namespace tandrel;
using testsupport::MemoryFs;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

class FeaturesOnMemoryFs : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        files.file("/docs/a.txt", "alpha");
        files.file("/docs/sub/b.txt", "beta");
        files.file("/docs/sub/deeper/c.bin", big);
        files.folder("/docs/empty");
        files.file("/top.txt", "top");
    }
    // The session's folder as the window last listed it.
    void at(const std::string& path) {
        ASSERT_TRUE(files.changeFolder(ctx, path));
        folder.setPath(path);
        folder.publish(files.list(ctx).listing, silent);
    }
    bool said(const std::string& text) const {
        const auto lines = silent.lines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    const std::string big = testsupport::randomBytes(10 * MemoryFs::kBlock + 123, 3);
    MemoryFs files;
    SilentReporter silent;
    std::atomic<bool> flag{false};
    CancelToken cancel{flag};
    OpContext ctx{files, silent, cancel, record};
    SessionFolder folder;
    TempDir local;
};

TEST_F(FeaturesOnMemoryFs, DownloadBatchExpandsFolders) {
    at("/");
    TransferBatch batch(ctx, folder);
    const std::string target = local.path().string() + "/";
    ASSERT_TRUE(batch.download({"/docs", "/top.txt"}, target, false));
    EXPECT_EQ(readFile(local.path() / "docs/a.txt"), "alpha");
    EXPECT_EQ(readFile(local.path() / "docs/sub/b.txt"), "beta");
    EXPECT_EQ(readFile(local.path() / "docs/sub/deeper/c.bin"), big);
    EXPECT_TRUE(fs::is_directory(local.path() / "docs/empty"));
    EXPECT_EQ(readFile(local.path() / "top.txt"), "top");
}

TEST_F(FeaturesOnMemoryFs, CancelledDownloadKeepsWhatArrivedForAResume) {
    at("/docs/sub/deeper/");
    files.cancelDownloadsAfter(3 * MemoryFs::kBlock);
    TransferBatch batch(ctx, folder);
    const std::string target = local.path().string() + "/";
    EXPECT_FALSE(batch.download({"/docs/sub/deeper/c.bin"}, target, false));
    EXPECT_TRUE(said("Downloaded cancelled."));
    const fs::path partial = local.path() / "c.bin";
    ASSERT_EQ(fs::file_size(partial), 3 * MemoryFs::kBlock);

    files.cancelDownloadsAfter(0);
    const FileTransferResult rest = files.download(ctx, "c.bin", partial.string(), true);
    EXPECT_TRUE(rest.ok);
    EXPECT_EQ(rest.offset, static_cast<std::int64_t>(3 * MemoryFs::kBlock));
    EXPECT_EQ(readFile(partial), big);
}

TEST_F(FeaturesOnMemoryFs, UploadBatchExpandsFolders) {
    writeFile(local.path() / "up/x.txt", "ex");
    writeFile(local.path() / "up/inner/y.txt", std::string(5 * MemoryFs::kBlock, 'y'));
    fs::create_directories(local.path() / "up/hollow");
    files.folder("/in");
    at("/in/");
    TransferBatch batch(ctx, folder);
    batch.upload({(local.path() / "up").string()}, false, false);
    EXPECT_EQ(files.content("/in/up/x.txt"), "ex");
    EXPECT_EQ(files.content("/in/up/inner/y.txt"), std::string(5 * MemoryFs::kBlock, 'y'));
    EXPECT_TRUE(files.isFolder("/in/up/hollow"));
    EXPECT_EQ(batch.completedSources(1), std::vector<bool>{true});
}

TEST_F(FeaturesOnMemoryFs, WalkGoesBreadthFirst) {
    const WalkResult walk = RemoteWalker(ctx).walk("/docs/");
    std::vector<std::string> paths;
    for (const auto& f : walk.folders)
        paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/docs/", "/docs/empty/", "/docs/sub/",
                                               "/docs/sub/deeper/"}));
    EXPECT_TRUE(walk.skipped.empty());
    EXPECT_FALSE(walk.cancelled);
}

TEST_F(FeaturesOnMemoryFs, DeleteRemovesATreeFromTheDeepestUp) {
    const DeleteResult r = RemoteDelete(ctx).run({{"/docs", true}, {"/top.txt", false}});
    EXPECT_EQ(r.files, 4);
    EXPECT_EQ(r.folders, 4);
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(files.paths().empty());
}

TEST_F(FeaturesOnMemoryFs, RefusedDeleteEndsTheCommandAndIsReported) {
    files.refuse("/docs/sub/b.txt");
    const DeleteResult r = RemoteDelete(ctx).run({{"/docs", true}});
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(cancel.requested());
    EXPECT_EQ(silent.errors(),
              std::vector<std::string>{"Cannot delete '/docs/sub/b.txt': Access denied."});
    EXPECT_TRUE(files.has("/docs/sub/b.txt"));
    EXPECT_TRUE(files.has("/docs/sub"));
}

TEST_F(FeaturesOnMemoryFs, SynchronisationCopiesBothWaysUntilNothingDiffers) {
    const std::string root = local.path().string() + "/";
    const auto localFile = [&](const std::string& name, const std::string& content,
                               std::int64_t seconds) {
        writeFile(local.path() / name, content);
        const utimbuf times{static_cast<std::time_t>(seconds), static_cast<std::time_t>(seconds)};
        ::utime((local.path() / name).c_str(), &times);
    };
    const std::int64_t t = MemoryFs::kDefaultTime;
    files.file("/s/same.txt", "same", t);
    localFile("same.txt", "same", t);
    files.file("/s/newer-there.txt", "remote", t + 3600);
    localFile("newer-there.txt", "old", t);
    files.file("/s/newer-here.txt", "old", t);
    localFile("newer-here.txt", "local", t + 7200);
    files.file("/s/only-there.txt", "only", t);
    const std::vector<std::string> names{"same.txt", "newer-there.txt", "newer-here.txt",
                                         "only-there.txt"};
    const auto plan = [&] {
        return buildSyncPlan(ctx, silent, {"/s/", names, root},
                             [](const std::string&) { return true; });
    };

    const SyncPlan first = plan();
    ASSERT_EQ(first.entries.size(), 3u);
    for (const SyncEntry& e : first.entries) {
        SCOPED_TRACE(e.item.name);
        const SyncFileJob job{e.item.name, e.item.remoteFolder, e.item.localFolder,
                              e.listedSeconds};
        ASSERT_TRUE(files.changeFolder(ctx, job.remoteFolder));
        const SyncFileResult r = e.item.action == SyncAction::Upload
                                     ? syncUpload(ctx, job, {}, {})
                                     : syncDownload(ctx, job, {}, {});
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(e.item.action,
                  e.item.name == "newer-here.txt" ? SyncAction::Upload : SyncAction::Download);
    }
    EXPECT_EQ(readFile(local.path() / "newer-there.txt"), "remote");
    EXPECT_EQ(readFile(local.path() / "only-there.txt"), "only");
    EXPECT_EQ(files.content("/s/newer-here.txt"), "local");
    EXPECT_EQ(files.modified("/s/newer-here.txt"), t + 7200);
    EXPECT_TRUE(plan().entries.empty());
}

TEST_F(FeaturesOnMemoryFs, SearchFindsNamesBelowTheStart) {
    SearchCriteria c;
    c.nameText = "*.txt";
    c.startFolder = "/docs/";
    std::vector<std::string> found;
    const SearchOutcome out = searchTree(
        ctx, c, [](const std::string&) { return true; },
        [&](std::vector<SearchMatch> matches) {
            for (const auto& m : matches)
                found.push_back(m.folder + m.row.name);
        });
    EXPECT_EQ(found, (std::vector<std::string>{"/docs/a.txt", "/docs/sub/b.txt"}));
    EXPECT_EQ(out.found, 2);
    EXPECT_FALSE(out.stopped);
}

} // namespace
