// "-SYI" and "SYNC": folder synchronisation. The first builds and compares the list and hands
// it to the wizard; the second carries out what the user made of it, one file after another,
// and reports a result per file. Both talk to the server quietly: the wizard shows what
// happens. "ABOR" written into the command slot (or Cancel) stops either between files, and
// stops the file being transferred.

#include "core/engine/CommandArgs.h"
#include "core/engine/SessionEngine.h"
#include "core/engine/ops/MakeFolders.h"
#include "core/engine/ops/SyncTransfer.h"
#include "shared/Trace.h"

#include <sys/stat.h>

namespace tandrel {

// Checked between files, passed to each transfer as its stop test, and called by the comparison's
// progress callback, so a Cancel, an "ABOR" or a quit ends the comparison at its next text.
bool SessionEngine::syncStopped() const {
    return cancel_.requested() || cancel_.interrupted("ABOR") || quitRequested;
}

void SessionEngine::syncronizeInit(const std::string& arg) {
    report_.post({MsgSyncOnCompare, 0, 0, std::string()});
    // Emptied first, so a refused or cancelled comparison leaves no old list for syncronizeFiles
    // to match.
    syncEntries_.clear();
    const CommandItems args = splitCommandItems(arg);
    std::string localRoot = args.target;
    if (localRoot.empty() || localRoot.back() != '/')
        localRoot += '/';
    struct stat st {};
    // A relative path, a missing path or a plain file is refused; the wizard still gets an empty
    // compared list, so it does not keep waiting.
    if (localRoot.front() != '/' || ::stat(localRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        report_.message("Not a local folder: " + args.target, PaneColor::Red);
        report_.post({MsgSyncOnCompareComplete, 0, 0, std::vector<SyncItem>()});
        return;
    }
    const std::string start = folder_.path();
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    const SyncPlan plan = buildSyncPlan(quiet, report_, {start, args.items, localRoot},
                                        [this](const std::string& text) {
                                            if (syncStopped())
                                                return false;
                                            report_.post({MsgSyncOnCompare, 0, 0, text});
                                            return true;
                                        });
    // The comparison lists other folders; the server goes back to the session's folder even when
    // the comparison was cancelled.
    quiet.fs.changeFolder(quiet, start);
    // A cancelled comparison says nothing more: the wizard closed itself.
    if (plan.cancelled)
        return;
    // Kept in the order sent to the wizard: syncronizeFiles reads its answer by position.
    syncEntries_ = plan.entries;
    std::vector<SyncItem> items;
    for (const auto& entry : syncEntries_)
        items.push_back(entry.item);
    report_.post({MsgSyncOnCompareComplete, 0, 0, std::move(items)});
}

void SessionEngine::syncronizeFiles(const std::string& arg) {
    // One character per entry, in list order: '1' downloads, '2' uploads, anything else leaves the
    // entry; "120" downloads the first entry, uploads the second and leaves the third.
    if (arg.size() != syncEntries_.size()) {
        report_.message("Internal error: the synchronisation list does not match.", PaneColor::Red);
        report_.post({MsgSyncOnTransferCompleted, 0, 0, {}});
        return;
    }
    const std::string start = folder_.path();
    // A failed file ends only itself: its own token, so the next file still goes.
    std::atomic<bool> failed{false};
    CancelToken fileCancel(failed);
    SilentReporter silent;
    // The per-file token replaces the session's cancel_, so the session's stop reaches each
    // transfer only through `stopped`.
    OpContext quiet{ctx_.fs, silent, fileCancel, host_};
    const SyncStopped stopped = [this] { return syncStopped(); };
    // Where uploads have left the server: a second upload into the same folder changes folder no
    // more.
    std::string serverAt = start;
    bool uploaded = false;
    int handled = 0;
    for (std::size_t i = 0; i < syncEntries_.size(); ++i) {
        if (syncStopped())
            break;
        SyncEntry& entry = syncEntries_[i];
        const char digit = arg[i];
        entry.item.action = digit == '1'   ? SyncAction::Download
                            : digit == '2' ? SyncAction::Upload
                                           : SyncAction::None;
        const SyncFileJob job{entry.item.name, entry.item.remoteFolder, entry.item.localFolder,
                              entry.listedSeconds};
        // Bytes for the percent: the listed remote size for a download, the local file's size for
        // an upload, 0 when that stat fails.
        std::int64_t size = entry.remoteSize;
        if (entry.item.action == SyncAction::Upload) {
            struct stat st {};
            size = ::stat((job.localFolder + job.name).c_str(), &st) == 0 ? st.st_size : 0;
        }
        int lastPercent = -1;
        const TransferProgressFn progress = [&](std::uint64_t done) {
            // Rounded to the nearest percent: 512 of 1024 bytes gives 50; with a size of 0 it
            // stays 0.
            const int percent =
                size > 0 ? static_cast<int>(
                               static_cast<double>(done) * 100.0 / static_cast<double>(size) + 0.5)
                         : 0;
            // Posted only when the rounded value changes, not once per block.
            if (percent != lastPercent) {
                lastPercent = percent;
                report_.post({MsgSyncOnTransferData, percent, 0, {}});
            }
            // Never stops the transfer itself; stopping goes through `stopped`.
            return true;
        };
        SyncFileResult result;
        int outcome = SyncLeftOut;
        if (entry.item.action == SyncAction::Download && entry.item.remoteExists) {
            result = syncDownload(quiet, job, progress, stopped);
        } else if (entry.item.action == SyncAction::Upload && entry.item.localExists) {
            bool there =
                serverAt == job.remoteFolder || quiet.fs.changeFolder(quiet, job.remoteFolder);
            // A folder that cannot be entered is created from where the server is, then entered
            // again; failing both, the entry reads "No permission.".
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
        // An entry that ends with "Skipped." and no success is left out rather than failed.
        if (!result.text.empty() && result.text != "Skipped.")
            outcome = SyncFailed;
        else if (result.ok)
            outcome = SyncSucceeded;
        // Cleared after every file, so one failure does not cancel the next file.
        failed = false;
        // Counts each entry reached, skipped ones included, but not those after a stop.
        ++handled;
        report_.post({MsgSyncOnTransfer, static_cast<std::intptr_t>(i), outcome, result.text});
    }
    report_.post({MsgSyncOnTransferCompleted, handled, 0, {}});
    // Only uploads move serverAt, so only they need the way back.
    if (serverAt != start)
        quiet.fs.changeFolder(quiet, start);
    // Uploads changed what the session's folder holds.
    if (uploaded && !quitRequested)
        navigation().reloadDir();
    debugTrace("Synchronisation: " + std::to_string(handled) + " entries handled");
}

} // namespace tandrel
