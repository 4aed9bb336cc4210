// "VUPL", "HUPL" and "CUTP": local files and folders into the session's current folder.

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/MakeFolders.h"
#include "shared/Formatting.h"
#include "shared/LocalFiles.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// Formats a time in local time as year-month-day, with hours and minutes added when withTime is
// set; the 32-byte buffer has room for either form.
std::string localTimeText(std::time_t t, bool withTime) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, withTime ? "%Y-%m-%d %H:%M" : "%Y-%m-%d", &tm);
    return buf;
}

// Trailing slashes are dropped so that nameOf and folderOf see the last component: "/x/d//"
// becomes "/x/d", giving the name "d" and the folder "/x/". A lone "/" is kept because the size
// must stay above 1.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Each command item becomes one row aimed at start on the server. sourceIndex keeps the item's
// position so that later rows can be traced back to the item they came from.
void TransferBatch::queueLocalItems(const std::vector<std::string>& paths,
                                    const std::string& start) {
    for (std::size_t s = 0; s < paths.size(); ++s) {
        const std::string path = withoutTrailingSlashes(paths[s]);
        QueueRow row;
        row.name = row.remoteName = nameOf(path);
        row.localFolder = folderOf(path);
        row.remoteFolder = start;
        row.sourceIndex = static_cast<int>(s);
        struct stat st {};
        // Anything stat cannot read as a regular file, whether a folder or a path that is missing,
        // becomes a folder row dated now and is left for expandLocalQueue.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            row.size = st.st_size;
            row.date = localTimeText(st.st_mtime, true);
        } else {
            row.isFolder = true;
            row.date = localTimeText(std::time(nullptr), true);
        }
        queue_.intoQueue(std::move(row));
        // The row just appended is the last one, so it is logged through the count minus one.
        logRow("Queued\t", queue_.row(queue_.getQueueCount() - 1));
    }
}

// The loop bound rereads getQueueCount on every pass, so children appended for one folder are
// reached later in the same loop and the tree expands breadth-first. The row is copied because
// intoQueue can reallocate the vector under a reference.
void TransferBatch::expandLocalQueue() {
    for (int i = 0; i < queue_.getQueueCount(); ++i) {
        const QueueRow row = queue_.row(i);
        if (!row.isFolder || row.done)
            continue;
        const std::string folder = row.localFolder + row.name;
        progress_.setEstimating(folder + "/");
        postProgress(true);
        std::error_code ec;
        // A folder that cannot be opened or read sets ec, which ends the walk of that folder only;
        // it is still marked done below.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            QueueRow child;
            child.name = child.remoteName = name;
            child.localFolder = folder + "/";
            child.remoteFolder = row.remoteFolder + row.name + "/";
            std::error_code sec;
            if (fs::is_symlink(it->symlink_status(sec)) && fs::is_directory(it->status(sec))) {
                // A linked folder is not walked into: links can form cycles, and what they
                // point at may be anywhere.
                debugTrace("Not following the linked folder " + child.localFolder + name);
                continue;
            }
            struct stat st {};
            // Entries that vanish or cannot be read by stat are left out of the queue without a
            // message.
            if (::stat((child.localFolder + name).c_str(), &st) != 0)
                continue;
            child.isFolder = S_ISDIR(st.st_mode);
            child.size = child.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
            child.date = localTimeText(st.st_mtime, false);
            // Children inherit sourceIndex, so a file that fails deep in a tree still points at
            // the top-level command item it came from.
            child.sourceIndex = row.sourceIndex;
            queue_.intoQueue(std::move(child));
        }
        queue_.mark(i);
    }
    progress_.clearStatus();
    postProgress(true);
}

// Each folder is made (or found) once per command, not once per file in it.
bool TransferBatch::ensureRemoteFolder(const std::string& path) {
    // madeFolders_ is the per-command cache; upload seeds it with the start folder, which already
    // exists.
    if (madeFolders_.count(path))
        return true;
    const MakeFoldersResult made = makeFolders(ctx_, serverFolder_, path);
    if (!made.ok)
        return false;
    // The cached listing is dropped unless listedFolder_ begins with path. For example, with "/a/"
    // listed and "/a/b/" created, the comparison fails and the listing is dropped. With "/a/b/c/"
    // listed it matches, and the listing is kept.
    if (made.created && listedFolder_.compare(0, path.size(), path) != 0)
        listed_.reset(); // a new folder may sit in the listed one
    madeFolders_.insert(path);
    return true;
}

// One file row: the question about an existing target, then the upload. False when nothing
// was asked to go (skipped).
bool TransferBatch::uploadRow(OpContext& quiet, int index) {
    // This is a copy, not a reference, because the row is written through queue_ further down.
    const QueueRow row = queue_.row(index);
    const std::string localPath = row.localFolder + row.name;
    const std::string remotePath = row.remoteFolder + row.remoteName;
    goTo(quiet, row.remoteFolder);
    // One listing is reused for every file in the same remote folder. Switching folders relists
    // and clears uploadedHere_, which holds the names uploaded into the listed folder since that
    // listing was taken.
    if (!listed_ || listedFolder_ != row.remoteFolder) {
        listed_ = quiet.fs.list(quiet).listing;
        listedFolder_ = row.remoteFolder;
        uploadedHere_.clear();
    }
    bool exists = false;
    std::int64_t remoteSize = 0;
    std::string remoteDate;
    // uploadedHere_ is checked first because the cached listing does not show files sent earlier
    // in this command. Its keys are lower-case, and such a hit has no date, so remoteDate stays
    // empty.
    if (auto it = uploadedHere_.find(toLowerAscii(row.remoteName)); it != uploadedHere_.end()) {
        exists = true;
        remoteSize = it->second;
    } else if (const int id = listed_->getDirListID(row.remoteName); id >= 0) {
        exists = true;
        remoteSize = listed_->row(id).size;
        remoteDate = listingDateText(listed_->row(id).time);
    }
    std::string answer = "Yes";
    if (exists) {
        if (noToAll_) {
            answer = "No";
        } else if (!yesToAll_) {
            // A target is resumable when the local file is larger. For example, 1000 bytes local
            // against 400 remote resumes from byte 400, and autoResume_ then answers without
            // asking.
            const bool resumable = row.size > remoteSize;
            if (resumable && autoResume_) {
                answer = "Resume";
            } else {
                ToverWriteQuestion q;
                q.questionText = "This folder already contains a file named '" + row.name + "'.";
                q.existingSize = formatSize(remoteSize);
                // A date text of exactly five characters is shown as it is; any other length gets
                // ":00" appended.
                q.existingDate = "modified: " + remoteDate + (remoteDate.size() == 5 ? "" : ":00");
                q.newSize = formatSize(row.size);
                q.newDate = "modified: " + row.date;
                q.fileName = row.name;
                q.resumeAllowed = resumable;
                answer = askOverwrite(q);
            }
        }
    }
    const bool resume = answer == "Resume";
    startFile(row, resume ? remoteSize : 0);
    // doneBefore_ and filesLeft_ are taken before the bytes move, so progress during this file
    // counts from them.
    doneBefore_ = queue_.totalQueueDone();
    filesLeft_ = queue_.getQueueLeftCount();
    logRow("Transferring.", row);
    // A skipped file, or a cancel before the transfer starts, returns false before counter_ is
    // raised.
    if (answer == "No" || ctx_.cancel.requested())
        return false;
    // The count is raised before the upload and lowered again if it fails, so only finished files
    // stay counted.
    ++counter_;
    const FileTransferResult moved =
        ctx_.fs.upload(ctx_, localPath, remotePath, resume, remoteSize,
                       [this](std::uint64_t done) { return onWork(done); });
    // A cancel during the upload returns without setting transferred, so cutPaste keeps the local
    // item.
    if (ctx_.cancel.requested())
        return true;
    if (!moved.ok) {
        --counter_;
        fileFailed(row, moved, "Upload");
        return false;
    }
    queue_.row(index).transferred = true;
    // A later row with the same name in this folder is then treated as existing, with this size as
    // its remote size.
    uploadedHere_[toLowerAscii(row.remoteName)] = row.size;
    return true;
}

// The start folder is read before anything changes directory. The progress total is set only after
// expansion, so it includes every file in the trees. cancel is reset only once the queue is built.
void TransferBatch::upload(const std::vector<std::string>& paths, bool visible, bool replaceAll) {
    debugTrace("uploadFiles:" + joinCommandItems(paths));
    const std::string start = folder_.path();
    begin(true, visible);
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    queueLocalItems(paths, start);
    expandLocalQueue();
    progress_.startCommand(true, queue_.getTotalQueueSize(), nowMs());
    postProgress(false);
    ctx_.cancel.reset();
    yesToAll_ = replaceAll;
    madeFolders_.insert(start);

    int current = -1;
    // Each pass takes the first row not done. Every path through the body either marks that row or
    // leaves cancel set, so the loop always moves on or ends.
    while (!ctx_.cancel.requested() && (current = queue_.getFileFromQueue()) >= 0) {
        const QueueRow row = queue_.row(current);
        if (row.isFolder) {
            queue_.mark(current);
            continue;
        }
        startFile(row, 0);
        postProgress(false);
        // If a remote folder cannot be made, the whole loop stops and the remaining rows stay not
        // done.
        if (!ensureRemoteFolder(row.remoteFolder))
            break;
        // failed_ grows when fileFailed reports a file, so comparing it with its value before the
        // call tells a success apart from a failure that was already logged.
        const int failedBefore = failed_;
        uploadRow(quiet, current);
        if (ctx_.cancel.requested()) {
            logRow("Cancelled.", row);
        } else {
            // A failed file has its own line in the log; the batch goes on with the next.
            if (failed_ == failedBefore)
                logRow("Completed.", row);
            // Skipped and failed rows are marked done too; otherwise getFileFromQueue would return
            // them again.
            queue_.mark(current);
        }
        onWork(0);
    }
    // emptyFoldersMade_ is true only when no cancel came and every empty folder was made;
    // completedSources reads it.
    emptyFoldersMade_ = false;
    if (!ctx_.cancel.requested()) {
        emptyFoldersMade_ = true;
        for (const auto& [local, remote] : queue_.emptyFolders())
            if (!ensureRemoteFolder(remote)) {
                emptyFoldersMade_ = false;
                break;
            }
    }
    endTransferWindow(3);
    goTo(quiet, start);
    folder_.setPath(start);
    // The window shows the folder the upload started in, with what it now holds.
    const ListResult list = quiet.fs.list(quiet);
    if (list.listed) {
        folder_.publish(list.listing, ctx_.report);
        ctx_.report.post(ev::FolderChanged{});
    }
    if (ctx_.cancel.requested()) {
        // On cancel the count drops by one, and the max with 0 below keeps the reported number
        // from going negative.
        --counter_;
        ctx_.report.message("Upload cancelled or failed!", PaneColor::Red);
    }
    ctx_.report.message(countOfFiles("Uploaded", std::max(counter_, 0)), PaneColor::Black);
    if (failed_ > 0)
        ctx_.report.message(countOfFiles("Failed:", failed_), PaneColor::Red);
}

// An item stays complete unless one of its file rows was not transferred, or, when the empty
// folders were not all made, one of its folder rows is an empty folder. For example, with items
// "/x/a.txt" and "/x/d", if "d/b.txt" failed, its sourceIndex of 1 gives {true, false}. A
// sourceIndex of -1 or one beyond items is ignored.
std::vector<bool> TransferBatch::completedSources(std::size_t items) const {
    std::vector<bool> complete(items, true);
    auto incomplete = [&](int source) {
        if (source >= 0 && static_cast<std::size_t>(source) < items)
            complete[static_cast<std::size_t>(source)] = false;
    };
    std::set<std::string> empty;
    if (!emptyFoldersMade_)
        for (const auto& [local, remote] : queue_.emptyFolders())
            empty.insert(remote);
    for (int i = 0; i < queue_.getQueueCount(); ++i) {
        const QueueRow& row = queue_.row(i);
        if (!row.isFolder && !row.transferred)
            incomplete(row.sourceIndex);
        // The key is built exactly as emptyFolders builds its remote path, trailing "/" included,
        // so the strings compare equal.
        if (row.isFolder && empty.count(row.remoteFolder + row.remoteName + "/"))
            incomplete(row.sourceIndex);
    }
    return complete;
}

// Local items are deleted only after an upload that was not cancelled, and only those
// completedSources reports as complete.
void TransferBatch::cutPaste(const std::vector<std::string>& paths) {
    upload(paths, true, false);
    if (ctx_.cancel.requested())
        return;
    // Only what really went to the server is removed here: a skipped or failed file, or a
    // folder with one under it, stays.
    const std::vector<bool> complete = completedSources(paths.size());
    for (std::size_t s = 0; s < paths.size(); ++s) {
        if (!complete[s])
            continue;
        const std::string path = withoutTrailingSlashes(paths[s]);
        if (!deleteFileOrFolder(path))
            ctx_.report.errorBox("Can't delete local file: -->" + path + "<--");
    }
}

} // namespace tandrel
