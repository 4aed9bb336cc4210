/*
 * Turns a threaded download or upload selection into one ThreadJob per file. For downloads, each
 * selected name is looked up in the listing of its folder through a quiet context. Plain files
 * become jobs at once. Folders are walked by a single shared RemoteWalker, and their local folders
 * are created during the walk. If any lookup or walk moved the server's folder, the session folder
 * is entered again at the end. For uploads, local paths are stat'ed and folders are read
 * recursively, collecting remote folders parents first. All of those folders are created before
 * the jobs are returned, and files under a refused folder are dropped and counted per folder.
 */
#include "core/engine/threaded/ThreadedExpansion.h"

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/MakeFolders.h"
#include "core/engine/ops/RemoteWalker.h"
#include "shared/LocalFiles.h"
#include "shared/Trace.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// Keeps a lone "/" intact: "a/b//" becomes "a/b", while "/" stays "/", so nameOf gets a real last
// component.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void skipUnsafe(OpContext& ctx, const std::string& name) {
    ctx.report.message("Skipping unsafe name: " + name, PaneColor::Red);
}

// Everything below a remote folder: its folders made locally now, its files as jobs.
void queueRemoteTree(OpContext& ctx, RemoteWalker& walker, const std::string& root,
                     const std::string& localRoot, std::vector<ThreadJob>& jobs) {
    const WalkResult walk = walker.walk(root);
    for (const auto& skipped : walk.skipped)
        ctx.report.message("Skipping folder: " + skipped, PaneColor::Red);
    for (const auto& walked : walk.folders) {
        // Rebases the walked path from root onto localRoot: with root "/pub/x/", walked
        // "/pub/x/y/" and localRoot "/tmp/x/", this gives "/tmp/x/y/".
        const std::string local = localRoot + walked.path.substr(root.size());
        createFolderPath(local);
        for (const auto& entry : walked.listing->rows()) {
            if (unsafeLocalName(entry.name)) {
                skipUnsafe(ctx, entry.name);
                continue;
            }
            if (entry.isFolder())
                continue; // walked on its own
            jobs.push_back({ThreadJob::Download, walked.path + entry.name, local + entry.name,
                            static_cast<std::int64_t>(entry.size)});
        }
    }
}

struct LocalTree {
    std::vector<std::string> remoteFolders; // parents before children
    std::vector<ThreadJob> files;
};

// Both folder and remote end in '/'. The folder is recorded before its entries, and subfolders are
// recursed into only after the loop, which keeps parents ahead of children for the folder-making
// pass.
void readLocalTree(const std::string& folder, const std::string& remote, LocalTree& tree) {
    tree.remoteFolders.push_back(remote);
    std::vector<std::pair<std::string, std::string>> subfolders;
    std::error_code ec;
    // An unreadable folder yields no entries, but it stays in remoteFolders and is still created
    // remotely.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = folder + name;
        std::error_code sec;
        // The link test uses the entry itself, while stat below follows it, so a link to a file is
        // uploaded with its target's size.
        const bool link = fs::is_symlink(it->symlink_status(sec));
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Links can form cycles, and what they point at may be anywhere.
            if (link) {
                debugTrace("Not following the linked folder " + path);
                continue;
            }
            subfolders.emplace_back(path + "/", remote + name + "/");
        } else if (S_ISREG(st.st_mode)) {
            tree.files.push_back(
                {ThreadJob::Upload, path, remote + name, static_cast<std::int64_t>(st.st_size)});
        }
    }
    for (const auto& [local, sub] : subfolders)
        readLocalTree(local, sub, tree);
}

} // namespace

std::vector<ThreadJob> expandThreadedDownload(OpContext& ctx, SessionFolder& folder,
                                              const std::vector<std::string>& paths,
                                              const std::string& targetFolder) {
    debugTrace("downloadFilesThreaded: " + joinCommandItems(paths, targetFolder));
    const std::string target = withSlash(targetFolder);
    const std::string start = folder.path();
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);
    // The session's published listing serves names in the current folder without a fresh LIST.
    std::shared_ptr<const Listing> list = folder.published();
    std::string listed = start;
    bool moved = false;
    std::vector<ThreadJob> jobs;
    // One walker for all the selected folders: its bound holds for the whole selection.
    RemoteWalker walker(quiet);
    for (const auto& path : paths) {
        const std::string in = folderOf(path);
        const std::string name = nameOf(path);
        // A bare name (empty folder part) or consecutive names in the same folder reuse the
        // listing already held.
        if (!in.empty() && in != listed) {
            moved = true;
            listed = in;
            // listed is updated even when the change fails, so every later name in that folder
            // reports as unreadable without retrying.
            list = quiet.fs.changeFolder(quiet, in) ? quiet.fs.list(quiet).listing : nullptr;
        }
        const int id = list ? list->getDirListID(name) : -1;
        if (id < 0) {
            ctx.report.message("Can't read from source disk or file.", PaneColor::Red);
            continue;
        }
        const ListingRow& row = list->row(id);
        if (unsafeLocalName(row.name)) {
            skipUnsafe(ctx, row.name);
            continue;
        }
        if (row.isFolder()) {
            moved = true;
            // The walker may leave the server elsewhere, so the starting folder must be restored
            // afterwards.
            queueRemoteTree(ctx, walker, listed + row.name + "/", target + row.name + "/", jobs);
        } else {
            jobs.push_back({ThreadJob::Download, listed + row.name, target + row.name,
                            static_cast<std::int64_t>(row.size)});
        }
    }
    // This restores the server folder only, through the quiet context, so the window's listing is
    // untouched.
    if (moved)
        quiet.fs.changeFolder(quiet, start);
    return jobs;
}

std::vector<ThreadJob> expandThreadedUpload(OpContext& ctx, SessionFolder& folder,
                                            const std::vector<std::string>& paths) {
    debugTrace("uploadFilesThreaded: " + joinCommandItems(paths));
    const std::string start = withSlash(folder.path());
    LocalTree tree;
    for (const auto& item : paths) {
        const std::string path = withoutTrailingSlashes(item);
        const std::string name = nameOf(path);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            debugTrace("Nothing to upload at " + path);
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            tree.files.push_back(
                {ThreadJob::Upload, path, start + name, static_cast<std::int64_t>(st.st_size)});
        } else if (S_ISDIR(st.st_mode)) {
            readLocalTree(path + "/", start + name + "/", tree);
        }
    }
    // Workers store into folders that are there: the whole tree is made before the first file.
    // A folder the server refuses costs only its own files (and those of the folders below
    // it); the rest of the upload goes on.
    std::vector<std::string> refused;
    // A prefix test on '/'-terminated paths: a refused "/up/a/" covers "/up/a/b/" but not
    // "/up/ab/".
    auto below = [&](const std::string& path) {
        return std::any_of(refused.begin(), refused.end(),
                           [&](const std::string& r) { return path.compare(0, r.size(), r) == 0; });
    };
    // Parents come first, so a folder below a refused one is skipped without asking the server.
    for (const auto& remote : tree.remoteFolders) {
        if (below(remote))
            continue;
        // Quietly, on a token of its own: one refusal is a line in the pane, not an error box
        // that ends the command.
        SilentReporter silent;
        std::atomic<bool> failed{false};
        CancelToken cancel(failed);
        OpContext quiet{ctx.fs, silent, cancel, ctx.host};
        if (!makeFolders(quiet, start, remote).ok)
            refused.push_back(remote);
    }
    // With no refusals, every collected file is returned as is.
    if (refused.empty())
        return std::move(tree.files);
    std::vector<ThreadJob> jobs;
    std::map<std::string, int> skipped;
    for (auto& job : tree.files) {
        // Since nothing below a refused folder is attempted, refused folders never nest, and each
        // file matches at most one of them.
        const auto r = std::find_if(refused.begin(), refused.end(), [&](const std::string& f) {
            return job.target.compare(0, f.size(), f) == 0;
        });
        if (r == refused.end())
            jobs.push_back(std::move(job));
        else
            ++skipped[*r];
    }
    // A count includes deeper files: with "/up/a/" refused, 3 files in it and 2 in "/up/a/b/"
    // report 5.
    for (const auto& remote : refused)
        ctx.report.message("Can't create remote folder " + remote + ": skipping the " +
                               std::to_string(skipped[remote]) + " file(s) in it.",
                           PaneColor::Red);
    return jobs;
}

} // namespace tandrel
