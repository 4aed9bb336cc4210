/*
 * Runs one suite of engine feature cases against every FeatureTree a test program supplies, and
 * SetUp fills each tree with the same small layout. The fixture joins the tree's RemoteFs, a
 * silent reporter, a cancel token and the record from EngineFixture into one OpContext that every
 * operation takes. at() keeps a SessionFolder in step with the file system's current folder. Cases
 * turn tree paths into the server's names with p() before handing them to the engine, then check
 * results through the tree's accessors or the local TempDir.
 */
#pragma once
// The engine's features over any RemoteFs: transfers with folder expansion, walks, delete,
// synchronisation and search ask nothing of the protocol beyond it. A test program includes
// this once and instantiates FeaturesOnRemoteFs with the trees it has:
//   INSTANTIATE_TEST_SUITE_P(Memory, FeaturesOnRemoteFs, ::testing::Values(&makeMemoryTree));
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/Delete.h"
#include "core/engine/ops/RemoteWalker.h"
#include "core/engine/ops/Search.h"
#include "core/engine/ops/SyncPlan.h"
#include "core/engine/ops/SyncTransfer.h"
#include "support/EngineFixture.h"
#include "support/FeatureTree.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace testsupport {

// Members are initialised in declaration order. So tree must come before big and ctx, which both
// read it, and flag before cancel, which is built from it.
class FeaturesOnRemoteFs : public EngineFixture,
                           public ::testing::WithParamInterface<FeatureTreeMaker> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A tree that cannot be had skips the case before anything is written to it. GTEST_SKIP in
        // SetUp also keeps the test body from running.
        const std::string why = tree->skipReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        tree->file("/docs/a.txt", "alpha");
        tree->file("/docs/sub/b.txt", "beta");
        // The big file spans ten whole blocks plus 123 bytes, so a download of it takes several
        // progress calls and ends on a partial block; with a 4096-byte block that is 41083 bytes.
        tree->file("/docs/sub/deeper/c.bin", big);
        tree->folder("/docs/empty");
        tree->file("/top.txt", "top");
    }
    std::string p(const std::string& inTree) const { return tree->path(inTree); }
    // The session's folder as the window last listed it.
    void at(const std::string& path) {
        // A fatal assertion in a void helper returns only from the helper, so the calling test
        // goes on after a failed change of folder.
        ASSERT_TRUE(ctx.fs.changeFolder(ctx, p(path)));
        folder.setPath(p(path));
        // The listing is taken after the change, so the published folder matches the file system's
        // current folder.
        folder.publish(ctx.fs.list(ctx).listing, silent);
    }
    bool said(const std::string& text) const {
        const auto lines = silent.lines();
        // Only a whole line equal to text counts, not a part of one.
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // GetParam() is the maker function, and calling it builds a new tree for each case.
    std::unique_ptr<FeatureTree> tree = GetParam()();
    const std::string big = randomBytes(10 * tree->block() + 123, 3);
    tandrel::SilentReporter silent;
    std::atomic<bool> flag{false};
    tandrel::CancelToken cancel{flag};
    tandrel::OpContext ctx{tree->fs(), silent, cancel, record};
    tandrel::SessionFolder folder;
    TempDir local;
};

TEST_P(FeaturesOnRemoteFs, DownloadBatchExpandsFolders) {
    at("/");
    tandrel::TransferBatch batch(ctx, folder);
    const std::string target = local.path().string() + "/";
    // Target ends in '/', so each source lands under the local folder by its own name, and folders
    // are expanded to their files, including the empty one.
    ASSERT_TRUE(batch.download({p("/docs"), p("/top.txt")}, target, false));
    EXPECT_EQ(readFile(local.path() / "docs/a.txt"), "alpha");
    EXPECT_EQ(readFile(local.path() / "docs/sub/b.txt"), "beta");
    EXPECT_EQ(readFile(local.path() / "docs/sub/deeper/c.bin"), big);
    EXPECT_TRUE(std::filesystem::is_directory(local.path() / "docs/empty"));
    EXPECT_EQ(readFile(local.path() / "top.txt"), "top");
}

TEST_P(FeaturesOnRemoteFs, CancelledDownloadKeepsWhatArrivedForAResume) {
    at("/docs/sub/deeper/");
    // The case expects the cancel to land on a block edge, so the partial file holds exactly three
    // blocks.
    tree->cancelDownloadsAfter(3 * tree->block());
    tandrel::TransferBatch batch(ctx, folder);
    const std::string target = local.path().string() + "/";
    EXPECT_FALSE(batch.download({p("/docs/sub/deeper/c.bin")}, target, false));
    EXPECT_TRUE(said("Downloaded cancelled."));
    const std::filesystem::path partial = local.path() / "c.bin";
    ASSERT_EQ(std::filesystem::file_size(partial), 3 * tree->block());

    // 0 turns the cancel off again. With resume true, the download appends to the partial file and
    // reports the three blocks it found as its offset.
    tree->cancelDownloadsAfter(0);
    // The relative name "c.bin" works because at() left the current folder at /docs/sub/deeper/.
    const tandrel::FileTransferResult rest = ctx.fs.download(ctx, "c.bin", partial.string(), true);
    EXPECT_TRUE(rest.ok);
    EXPECT_EQ(rest.offset, static_cast<std::int64_t>(3 * tree->block()));
    EXPECT_EQ(readFile(partial), big);
}

TEST_P(FeaturesOnRemoteFs, UploadBatchExpandsFolders) {
    writeFile(local.path() / "up/x.txt", "ex");
    writeFile(local.path() / "up/inner/y.txt", std::string(5 * tree->block(), 'y'));
    std::filesystem::create_directories(local.path() / "up/hollow");
    tree->folder("/in");
    at("/in/");
    tandrel::TransferBatch batch(ctx, folder);
    // The local folder "up" is recreated under the current remote folder /in/, including its empty
    // subfolder.
    batch.upload({(local.path() / "up").string()}, false, false);
    EXPECT_EQ(tree->content("/in/up/x.txt"), "ex");
    EXPECT_EQ(tree->content("/in/up/inner/y.txt"), std::string(5 * tree->block(), 'y'));
    EXPECT_TRUE(tree->isFolder("/in/up/hollow"));
    // One flag per source given to upload, and here there is one source.
    EXPECT_EQ(batch.completedSources(1), std::vector<bool>{true});
}

TEST_P(FeaturesOnRemoteFs, WalkGoesBreadthFirst) {
    // Breadth first: the start folder comes first, then its subfolders in name order (empty before
    // sub), then theirs.
    const tandrel::WalkResult walk = tandrel::RemoteWalker(ctx).walk(p("/docs/"));
    std::vector<std::string> paths;
    for (const auto& f : walk.folders)
        paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{p("/docs/"), p("/docs/empty/"), p("/docs/sub/"),
                                               p("/docs/sub/deeper/")}));
    EXPECT_TRUE(walk.skipped.empty());
    EXPECT_FALSE(walk.cancelled);
}

TEST_P(FeaturesOnRemoteFs, DeleteRemovesATreeFromTheDeepestUp) {
    // /docs holds three files and four folders counting itself, and /top.txt is the fourth file.
    // Afterwards nothing is left below the root, which paths() leaves out.
    const tandrel::DeleteResult r =
        tandrel::RemoteDelete(ctx).run({{p("/docs"), true}, {p("/top.txt"), false}});
    EXPECT_EQ(r.files, 4);
    EXPECT_EQ(r.folders, 4);
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(tree->paths().empty());
}

TEST_P(FeaturesOnRemoteFs, RefusedDeleteEndsTheCommandAndIsReported) {
    // Deleting deepest first means sub cannot go while b.txt remains. The refusal must stop the
    // whole command and request cancel, rather than skip one item.
    tree->refuseDelete("/docs/sub/b.txt");
    const tandrel::DeleteResult r = tandrel::RemoteDelete(ctx).run({{p("/docs"), true}});
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(cancel.requested());
    EXPECT_EQ(silent.errors(), std::vector<std::string>{"Cannot delete '" + p("/docs/sub/b.txt") +
                                                        "': Access denied."});
    EXPECT_TRUE(tree->has("/docs/sub/b.txt"));
    EXPECT_TRUE(tree->has("/docs/sub"));
}

TEST_P(FeaturesOnRemoteFs, SynchronisationCopiesBothWaysUntilNothingDiffers) {
    using namespace tandrel;
    const std::string root = local.path().string() + "/";
    const auto localFile = [&](const std::string& name, const std::string& content,
                               std::int64_t seconds) {
        writeFile(local.path() / name, content);
        // Access and modification time are both set to seconds, so the plan compares the given
        // times and not the time of writing.
        const utimbuf times{static_cast<std::time_t>(seconds), static_cast<std::time_t>(seconds)};
        ::utime((local.path() / name).c_str(), &times);
    };
    // same.txt matches on both sides and is left out of the plan. The three others differ, and
    // only newer-here.txt is newer locally, so it is the only upload.
    const std::int64_t t = FeatureTree::kDefaultTime;
    tree->file("/s/same.txt", "same", t);
    localFile("same.txt", "same", t);
    tree->file("/s/newer-there.txt", "remote", t + 3600);
    localFile("newer-there.txt", "old", t);
    tree->file("/s/newer-here.txt", "old", t);
    localFile("newer-here.txt", "local", t + 7200);
    tree->file("/s/only-there.txt", "only", t);
    const std::vector<std::string> names{"same.txt", "newer-there.txt", "newer-here.txt",
                                         "only-there.txt"};
    // A plan over the four names in /s/ and the local root, with a filter that accepts every name.
    const auto plan = [&] {
        return buildSyncPlan(ctx, silent, {p("/s/"), names, root},
                             [](const std::string&) { return true; });
    };

    const SyncPlan first = plan();
    ASSERT_EQ(first.entries.size(), 3u);
    for (const SyncEntry& e : first.entries) {
        SCOPED_TRACE(e.item.name);
        const SyncFileJob job{e.item.name, e.item.remoteFolder, e.item.localFolder,
                              e.listedSeconds};
        // Each entry's remote folder is entered before its transfer runs.
        ASSERT_TRUE(ctx.fs.changeFolder(ctx, job.remoteFolder));
        const SyncFileResult r = e.item.action == SyncAction::Upload
                                     ? syncUpload(ctx, job, {}, {})
                                     : syncDownload(ctx, job, {}, {});
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(e.item.action,
                  e.item.name == "newer-here.txt" ? SyncAction::Upload : SyncAction::Download);
    }
    EXPECT_EQ(readFile(local.path() / "newer-there.txt"), "remote");
    EXPECT_EQ(readFile(local.path() / "only-there.txt"), "only");
    EXPECT_EQ(tree->content("/s/newer-here.txt"), "local");
    // An upload must carry the local modification time over, or the second plan would see
    // newer-here.txt as differing again.
    EXPECT_EQ(tree->modified("/s/newer-here.txt"), t + 7200);
    // An empty second plan shows that contents and times now agree on both sides.
    EXPECT_TRUE(plan().entries.empty());
}

TEST_P(FeaturesOnRemoteFs, SearchFindsNamesBelowTheStart) {
    using namespace tandrel;
    SearchCriteria c;
    // top.txt lies above the start folder and c.bin does not match, so only the two .txt files
    // below /docs/ are found, in the order the search meets them.
    c.nameText = "*.txt";
    c.startFolder = p("/docs/");
    std::vector<std::string> found;
    // The folder filter accepts every folder. Matches arrive in batches, each carrying its folder,
    // which ends in '/', and a row whose name is joined onto it.
    const SearchOutcome out = searchTree(
        ctx, c, [](const std::string&) { return true; },
        [&](std::vector<SearchMatch> matches) {
            for (const auto& m : matches)
                found.push_back(m.folder + m.row.name);
        });
    EXPECT_EQ(found, (std::vector<std::string>{p("/docs/a.txt"), p("/docs/sub/b.txt")}));
    EXPECT_EQ(out.found, 2);
    EXPECT_FALSE(out.stopped);
}

} // namespace testsupport
