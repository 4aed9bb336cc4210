/*
 * Builds the synchronisation plan in three passes. First the selected names are looked up in the
 * base folder's listing. Then the selected folders are walked with one shared RemoteWalker, and
 * their files become candidates. Finally each candidate is compared with the local file at the
 * same relative path. The Planner keeps every listing alive because candidates point into their
 * rows. A false answer from progress at any step empties the plan and marks it cancelled.
 */
#include "core/engine/ops/SyncPlan.h"

#include "core/engine/TransferBatch.h"
#include "core/engine/ops/RemoteWalker.h"
#include "core/engine/ops/SyncCompare.h"
#include "core/engine/ops/SyncTransfer.h"
#include "shared/Trace.h"

#include <sys/stat.h>

namespace tandrel {

namespace {

// A remote file waiting to be compared: where it is on both sides and what its listing said.
struct Candidate {
    // Both folders end in "/", so the name is appended directly.
    std::string name, remoteFolder, localFolder;
    const ListingRow* row = nullptr;
};

enum class LocalKind { Missing, File, Folder, Other };

LocalKind localKind(const std::string& path) {
    struct stat st {};
    // lstat: a link is neither a file nor a folder here, so it is never followed.
    if (::lstat(path.c_str(), &st) != 0)
        return LocalKind::Missing;
    if (S_ISREG(st.st_mode))
        return LocalKind::File;
    if (S_ISDIR(st.st_mode))
        return LocalKind::Folder;
    return LocalKind::Other;
}

// Whether each folder of `relative` ("a/b/") below `root` is missing or a real folder: a link
// on the way would take the files somewhere else.
bool realFolders(const std::string& root, const std::string& relative) {
    std::string path = root;
    std::size_t from = 0;
    while (from < relative.size()) {
        const std::size_t slash = relative.find('/', from);
        path += relative.substr(from, slash - from) + "/";
        from = slash == std::string::npos ? relative.size() : slash + 1;
        // The trailing slash is cut before lstat, so a link to a folder shows as a link. For
        // "a/b/" this checks root+"a", then root+"a/b".
        const LocalKind kind = localKind(path.substr(0, path.size() - 1));
        if (kind != LocalKind::Missing && kind != LocalKind::Folder)
            return false;
    }
    return true;
}

class Planner {
public:
    Planner(OpContext& quiet, Reporter& visible, const SyncPlanRequest& request,
            const SyncProgress& progress)
        : quiet_(quiet), visible_(visible), request_(request), progress_(progress) {}

    SyncPlan run() {
        const std::string& base = request_.remoteBase;
        // list takes no path and lists the current folder, so the base must be entered first.
        // Failing here returns an empty plan that is not marked cancelled.
        if (!quiet_.fs.changeFolder(quiet_, base)) {
            visible_.message("Cannot enter " + base, PaneColor::Red);
            return plan_;
        }
        const std::shared_ptr<const Listing> top = keep(quiet_.fs.list(quiet_).listing);
        std::vector<std::string> folders;
        for (const auto& name : request_.names) {
            const ListingRow* row = findRow(*top, name);
            if (!row) {
                // Gone from the server since the window listed it: nothing to compare with.
                debugTrace("Synchronisation: " + base + name + " is not listed any more");
                continue;
            }
            if (!usable(*row))
                continue;
            // Selected folders are walked only after this loop. Top-level files become candidates
            // at once, with the local root as their folder.
            if (row->isFolder())
                folders.push_back(base + row->name + "/");
            else
                candidates_.push_back({row->name, base, request_.localRoot, row});
        }
        // The first cancelled walk ends everything, and cancelled() discards whatever was found so
        // far.
        for (const auto& folder : folders)
            if (!walk(folder))
                return cancelled();
        if (!compareAll())
            return cancelled();
        return plan_;
    }

private:
    SyncPlan cancelled() {
        plan_.entries.clear();
        plan_.cancelled = true;
        return plan_;
    }

    // Candidate::row is a raw pointer, so each listing it may point into is held here for the
    // Planner's lifetime.
    std::shared_ptr<const Listing> keep(std::shared_ptr<const Listing> listing) {
        listings_.push_back(listing);
        return listing;
    }

    static const ListingRow* findRow(const Listing& listing, const std::string& name) {
        for (const auto& row : listing.rows())
            if (row.name == name)
                return &row;
        return nullptr;
    }

    // Links are listed, never followed: what they lead to may be anywhere, or a loop.
    bool usable(const ListingRow& row) {
        // Unsafe names are reported in red, while part files and links are dropped without a pane
        // message.
        if (unsafeLocalName(row.name)) {
            visible_.message("Skipping unsafe name: " + row.name, PaneColor::Red);
            return false;
        }
        if (isSyncPartName(row.name))
            return false; // what an interrupted upload left behind is not the user's file
        if (row.isLink()) {
            debugTrace("Synchronisation leaves out the link " + row.name);
            return false;
        }
        return true;
    }

    bool walk(const std::string& root) {
        const std::string& base = request_.remoteBase;
        const WalkResult result =
            walker_.walk(root, [&](const std::string& path) { return progress_(path); });
        if (result.cancelled)
            return false;
        for (const auto& skipped : result.skipped)
            visible_.message("Skipping folder: " + skipped, PaneColor::Red);
        for (const auto& folder : result.folders) {
            keep(folder.listing);
            // Walked paths start with the base, so cutting its length gives the relative path:
            // base "/pub/" and folder "/pub/a/b/" give "a/b/".
            const std::string relative = folder.path.substr(base.size());
            const std::string local = request_.localRoot + relative;
            // A link or file anywhere on the local path drops all of that folder's files.
            if (!realFolders(request_.localRoot, relative)) {
                visible_.message("Skipping folder: " + local + " (not a folder here)",
                                 PaneColor::Red);
                continue;
            }
            // Subfolders are left out because the walk lists each of them as a folder of its own.
            for (const auto& row : folder.listing->rows())
                if (usable(row) && !row.isFolder())
                    candidates_.push_back({row.name, folder.path, local, &row});
        }
        return true;
    }

    bool compareAll() {
        for (const Candidate& c : candidates_) {
            if (!progress_(c.remoteFolder + c.name))
                return false;
            SyncFileFacts local, remote;
            const std::string localPath = c.localFolder + c.name;
            struct stat st {};
            // A missing local file leaves local.exists false, which compareSyncFile turns into a
            // download. lstat makes a local link count as not a file, so it is skipped.
            if (::lstat(localPath.c_str(), &st) == 0) {
                if (!S_ISREG(st.st_mode)) {
                    visible_.message("Skipping " + localPath + ": not a file", PaneColor::Red);
                    continue;
                }
                local.exists = true;
                local.size = st.st_size;
                local.minute = minuteOf(st.st_mtim.tv_sec);
            }
            remote.exists = true;
            remote.size = c.row->size;
            const std::optional<std::int64_t> listed = listingSeconds(c.row->time);
            if (local.exists) {
                // The remote time is asked for only when a local copy exists to compare with. The
                // server's modified time is preferred over the minute-only listing time when the
                // file system offers it.
                const auto seconds = quiet_.fs.offers(FsFeature::ModifiedTime)
                                         ? remoteModified(quiet_, c.remoteFolder + c.name)
                                         : listed;
                if (seconds)
                    remote.minute = minuteOf(*seconds);
            }
            const SyncAction action = compareSyncFile(local, remote);
            if (action == SyncAction::None)
                continue;
            SyncItem item{c.name, c.remoteFolder, c.localFolder,
                          action, remote.exists,  local.exists};
            // The listing time is kept even when the server's time decided, because the download
            // falls back on it when it cannot ask for one.
            plan_.entries.push_back({std::move(item), listed, remote.size});
        }
        return true;
    }

    OpContext& quiet_;
    Reporter& visible_;
    const SyncPlanRequest& request_;
    const SyncProgress& progress_;
    std::vector<std::shared_ptr<const Listing>> listings_; // the rows candidates point into
    std::vector<Candidate> candidates_;
    SyncPlan plan_;
    // One walker for all the selected folders: its bound holds for the whole selection.
    RemoteWalker walker_{quiet_};
};

} // namespace

SyncPlan buildSyncPlan(OpContext& quiet, Reporter& visible, const SyncPlanRequest& request,
                       const SyncProgress& progress) {
    // Each call gets a fresh Planner, so the walker's budget and the kept listings start anew.
    return Planner(quiet, visible, request, progress).run();
}

} // namespace tandrel
