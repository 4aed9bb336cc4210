// Folder synchronisation. The comparison builds the list and hands it to the wizard; the run
// carries out what the user made of it, one file after another, and reports a result per
// file. Both talk to the server quietly: the wizard shows what happens. The wizard's Cancel
// stops either between files, and stops the file being transferred.

#include "core/engine/features/FolderSync.h"

#include "core/engine/ops/MakeFolders.h"
#include "core/engine/ops/SyncTransfer.h"
#include "shared/Trace.h"

#include <sys/stat.h>

namespace tandrel {

FolderSync::FolderSync(SessionParts& parts) : s_(parts) {}

// True when a cancel was requested, when the token reports an interrupt under the Cancel stop
// word, or when the session is quitting.
bool FolderSync::stopped() const {
    return s_.cancel.requested() || s_.cancel.interrupted(stopWordText(StopWord::Cancel)) ||
           s_.quitRequested;
}

void FolderSync::compare(const cmd::SyncCompare& c) {
    s_.report.post(ev::SyncComparing{});
    // Cleared first, so a failed or cancelled comparison leaves no list that a later run could
    // match.
    entries_.clear();
    std::string localRoot = c.localFolder;
    // The trailing slash lets folder and name be joined directly: "/home/u" becomes "/home/u/".
    if (localRoot.empty() || localRoot.back() != '/')
        localRoot += '/';
    struct stat st {};
    // Only an absolute path to an existing directory is compared. Otherwise the wizard still gets
    // a SyncCompared, with no items.
    if (localRoot.front() != '/' || ::stat(localRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        s_.report.message("Not a local folder: " + c.localFolder, PaneColor::Red);
        s_.report.post(ev::SyncCompared{});
        return;
    }
    // The plan walks other folders; the server is put back here afterwards, even when the
    // comparison was cancelled.
    const std::string start = s_.folder.path();
    SilentReporter silent;
    OpContext quiet = s_.ctx.with(silent);
    // Called with each progress text; returning false makes the plan stop early.
    const SyncPlan plan = buildSyncPlan(quiet, s_.report, {start, c.names, localRoot},
                                        [this](const std::string& text) {
                                            if (stopped())
                                                return false;
                                            s_.report.post(ev::SyncComparing{text});
                                            return true;
                                        });
    quiet.fs.changeFolder(quiet, start);
    // A cancelled comparison says nothing more: the wizard closed itself.
    if (plan.cancelled)
        return;
    // Items are posted in the order of entries_, and a run matches the wizard's actions to entries
    // by index.
    entries_ = plan.entries;
    std::vector<SyncItem> items;
    for (const auto& entry : entries_)
        items.push_back(entry.item);
    s_.report.post(ev::SyncCompared{std::move(items)});
}

void FolderSync::run(const cmd::SyncRun& c) {
    // One action character per entry. A list of another length is not from the last comparison, so
    // nothing runs and SyncDone reports 0.
    if (c.actions.size() != entries_.size()) {
        s_.report.message("Internal error: the synchronisation list does not match.",
                          PaneColor::Red);
        s_.report.post(ev::SyncDone{0});
        return;
    }
    const std::string start = s_.folder.path();
    // A failed file ends only itself: its own token, so the next file still goes.
    std::atomic<bool> failed{false};
    CancelToken fileCancel(failed);
    SilentReporter silent;
    OpContext quiet{s_.ctx.fs, silent, fileCancel, s_.host};
    // Passed into each transfer so that the session's cancel also ends a file in progress, not
    // only the loop.
    const SyncStopped stopped = [this] { return this->stopped(); };
    // Tracks the server's folder, so consecutive uploads into one folder skip the folder change.
    std::string serverAt = start;
    bool uploaded = false;
    int handled = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (stopped())
            break;
        SyncEntry& entry = entries_[i];
        const char digit = c.actions[i];
        // '1' downloads, '2' uploads, and any other character leaves the entry alone.
        entry.item.action = digit == '1'   ? SyncAction::Download
                            : digit == '2' ? SyncAction::Upload
                                           : SyncAction::None;
        const SyncFileJob job{entry.item.name, entry.item.remoteFolder, entry.item.localFolder,
                              entry.listedSeconds};
        std::int64_t size = entry.remoteSize;
        // An upload's size is the local file's current size, or 0 when stat fails; a download uses
        // the listed remote size.
        if (entry.item.action == SyncAction::Upload) {
            struct stat st {};
            size = ::stat((job.localFolder + job.name).c_str(), &st) == 0 ? st.st_size : 0;
        }
        int lastPercent = -1;
        // Rounded to the nearest percent: 1499 of 3000 bytes gives 49.97 + 0.5, so 50. An event is
        // posted only when the percent changes. A size of 0 always gives 0.
        const TransferProgressFn progress = [&](std::uint64_t done) {
            const int percent =
                size > 0 ? static_cast<int>(
                               static_cast<double>(done) * 100.0 / static_cast<double>(size) + 0.5)
                         : 0;
            if (percent != lastPercent) {
                lastPercent = percent;
                s_.report.post(ev::SyncFilePercent{percent});
            }
            return true;
        };
        SyncFileResult result;
        SyncOutcome outcome = SyncLeftOut;
        if (entry.item.action == SyncAction::Download && entry.item.remoteExists) {
            result = syncDownload(quiet, job, progress, stopped);
        } else if (entry.item.action == SyncAction::Upload && entry.item.localExists) {
            // When the folder cannot be entered, makeFolders creates it starting from serverAt,
            // and it is entered again. Failing both gives "No permission.".
            bool there =
                serverAt == job.remoteFolder || quiet.fs.changeFolder(quiet, job.remoteFolder);
            if (!there && makeFolders(quiet, serverAt, job.remoteFolder).ok)
                there = quiet.fs.changeFolder(quiet, job.remoteFolder);
            if (there) {
                serverAt = job.remoteFolder;
                result = syncUpload(quiet, job, progress, stopped);
                uploaded = uploaded || result.ok;
            } else {
                result.text = "No permission.";
            }
        } else {
            result.text = "Skipped.";
        }
        // Any text other than "Skipped." counts as a failure. Otherwise ok means success, and
        // everything else is left out.
        if (!result.text.empty() && result.text != "Skipped.")
            outcome = SyncFailed;
        else if (result.ok)
            outcome = SyncSucceeded;
        // Reset so that one file's failure does not stop the next.
        failed = false;
        // Counts every entry visited, skipped ones too; entries after a stop get no report.
        ++handled;
        s_.report.post(ev::SyncEntryDone{static_cast<int>(i), outcome, result.text});
    }
    s_.report.post(ev::SyncDone{handled});
    // The server goes back to the session's folder, which the window still shows.
    if (serverAt != start)
        quiet.fs.changeFolder(quiet, start);
    // Uploads changed what the session's folder holds.
    if (uploaded && !s_.quitRequested)
        s_.navigation().reloadDir();
    debugTrace("Synchronisation: " + std::to_string(handled) + " entries handled");
}

} // namespace tandrel
