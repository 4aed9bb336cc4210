// "VDOW": remote files and folders into a local folder.

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/RemoteWalker.h"
#include "platform/net/SocketError.h"
#include "shared/Formatting.h"
#include "shared/LocalFiles.h"
#include "shared/Trace.h"

#include <chrono>
#include <ctime>
#include <sys/stat.h>

namespace tandrel {

namespace {

// The local file's own time, to the second: the question is about which copy is newer.
std::string localModified(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

QueueRow rowFor(const ListingRow& entry, const std::string& localFolder,
                const std::string& remoteFolder) {
    QueueRow row;
    row.name = row.remoteName = entry.name;
    row.date = listingDateText(entry.time);
    row.isFolder = entry.isFolder();
    row.size = row.isFolder ? 0 : entry.size;
    row.localFolder = localFolder;
    row.remoteFolder = remoteFolder;
    return row;
}

// Whether a picked path steps out of its folder or names the root again: a "." or ".."
// component, or an empty one ("/" + "/tmp/x"). Such paths come from rows whose names are
// paths; the window no longer shows those, but a picked path is checked all the same.
bool unsafePickedPath(const std::string& path) {
    std::size_t from = path.empty() || path[0] != '/' ? 0 : 1;
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string_view part(path.data() + from, slash - from);
        if (part == "." || part == ".." || (part.empty() && slash != path.size()))
            return true;
        from = slash + 1;
    }
    return false;
}

} // namespace

bool TransferBatch::queueRemoteItems(OpContext& quiet, const std::vector<std::string>& paths,
                                     std::string target, const std::string& start) {
    if (!target.empty() && target.back() != '/')
        target += '/';
    // What the window showed is what the user picked from; other folders are listed for it.
    std::shared_ptr<const Listing> list = folder_.published();
    std::string listedFolder = start;
    for (const auto& path : paths) {
        if (unsafePickedPath(path)) {
            const bool inStart = path.size() > start.size() && path.rfind(start, 0) == 0;
            ctx_.report.message("Skipping unsafe name: " +
                                    (inStart ? path.substr(start.size()) : path),
                                PaneColor::Red);
            continue;
        }
        const std::string folder = folderOf(path);
        const std::string name = nameOf(path);
        if (!folder.empty() && folder != listedFolder) {
            goTo(quiet, folder);
            list = quiet.fs.list(quiet).listing;
            listedFolder = folder;
        }
        const int id = list->getDirListID(name);
        if (id < 0 || unsafeLocalName(list->row(id).name)) {
            ctx_.report.message("Can't read from source disk or file.", PaneColor::Red);
            ctx_.report.errorBox("Cannot copy file: Cannot read from the source file or disk.");
            goTo(quiet, start);
            endTransferWindow(1);
            return false;
        }
        queue_.intoQueue(rowFor(list->row(id), target, listedFolder));
    }
    return true;
}

void TransferBatch::expandRemoteQueue(OpContext& quiet) {
    RemoteWalker walker(quiet);
    for (int i = 0; i < queue_.getQueueCount() && !ctx_.cancel.requested(); ++i) {
        const QueueRow row = queue_.row(i);
        if (!row.isFolder || row.done)
            continue;
        const std::string root = row.remoteFolder + row.remoteName + "/";
        const std::string localRoot = row.localFolder + row.name + "/";
        const WalkResult walk = walker.walk(root, [&](const std::string& folder) {
            progress_.setEstimating(folder);
            postProgress(true);
            return !ctx_.cancel.requested();
        });
        serverFolder_.clear();
        // A walk stopped by Stop or quit ends the whole command, not only the expansion.
        if (walk.cancelled)
            ctx_.cancel.request();
        for (const auto& skipped : walk.skipped)
            ctx_.report.message("Skipping folder: " + skipped, PaneColor::Red);
        for (const auto& walked : walk.folders) {
            const std::string local = localRoot + walked.path.substr(root.size());
            for (const auto& entry : walked.listing->rows()) {
                if (unsafeLocalName(entry.name)) {
                    ctx_.report.message("Skipping unsafe name: " + entry.name, PaneColor::Red);
                    continue;
                }
                QueueRow child = rowFor(entry, local, walked.path);
                queue_.intoQueue(std::move(child));
                // The walk has been inside already: no folder row is walked twice.
                if (queue_.row(queue_.getQueueCount() - 1).isFolder)
                    queue_.mark(queue_.getQueueCount() - 1);
            }
        }
        queue_.mark(i);
    }
    progress_.clearStatus();
    postProgress(true);
}

void TransferBatch::dropHiddenRows() {
    for (int i = 0; i < queue_.getQueueCount();) {
        const QueueRow& r = queue_.row(i);
        if (hidden_.bannedFile(r.remoteName, r.remoteFolder)) {
            ctx_.report.message("Skipping hidden file: " + r.name, PaneColor::Black);
            queue_.removeAt(i);
        } else {
            ++i;
        }
    }
}

// The connection went while `row` came in. What arrived stays under the file's own name, and
// the next download of it offers to resume (the file is smaller than the server's).
void TransferBatch::downloadCut(const QueueRow& row, bool resume, const struct stat* before) {
    ++failed_;
    logRow("Failed.", row);
    const std::string remote = row.remoteFolder + row.remoteName;
    const std::string local = row.localFolder + row.name;
    struct stat now {};
    const bool there = ::stat(local.c_str(), &now) == 0;
    // A file the transfer never opened is not where it stopped: it was never started.
    const bool written = there && (resume || !before || now.st_size != before->st_size ||
                                   now.st_mtim.tv_sec != before->st_mtim.tv_sec ||
                                   now.st_mtim.tv_nsec != before->st_mtim.tv_nsec);
    if (!written) {
        ctx_.report.message("Download of '" + remote + "' did not start: the connection was lost.",
                            PaneColor::Red);
        return;
    }
    ctx_.report.message("Download of '" + remote + "' stopped at " + std::to_string(now.st_size) +
                            " of " + std::to_string(row.size) +
                            " bytes: the connection was lost. What arrived is kept in '" + local +
                            "' for a later resume.",
                        PaneColor::Red);
}

bool TransferBatch::download(const std::vector<std::string>& paths, const std::string& target,
                             bool visible) {
    debugTrace("downloadFiles: " + joinCommandItems(paths, target));
    const std::string start = folder_.path();
    begin(false, visible);
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    if (!queueRemoteItems(quiet, paths, target, start))
        return false;

    ctx_.cancel.reset();
    expandRemoteQueue(quiet);
    goTo(quiet, start);
    dropHiddenRows();
    for (const auto& r : queue_.rows())
        logRow("Queued\t", r);
    progress_.startCommand(false, queue_.getTotalQueueSize(), nowMs());
    postProgress(false);
    if (!checkDiskSpace())
        ctx_.cancel.request();

    // Folder rows are done by the walk; what is left are the files.
    int current = -1;
    while (!ctx_.cancel.requested() && (current = queue_.getFileFromQueue()) >= 0) {
        const QueueRow row = queue_.row(current);
        if (row.isFolder) {
            queue_.mark(current);
            continue;
        }
        const std::string remotePath = row.remoteFolder + row.remoteName;
        const std::string localPath = row.localFolder + row.name;
        createFolderPath(row.localFolder);
        struct stat st {};
        const bool exists = ::stat(localPath.c_str(), &st) == 0;
        std::string answer = exists ? (yesToAll_ ? "Yes" : noToAll_ ? "No" : "") : "Yes";
        if (answer.empty()) {
            const bool resumable = st.st_size < row.size && resumeSupported_;
            if (resumable && autoResume_) {
                answer = "Resume";
            } else {
                ToverWriteQuestion q;
                q.questionText = "This folder already contains a file named '" + row.name + "'.";
                q.existingSize = formatSize(st.st_size);
                q.existingDate = "modified: " + localModified(st.st_mtime);
                q.newSize = formatSize(row.size);
                q.newDate = "modified: " + row.date + ":00";
                q.fileName = row.name;
                q.resumeAllowed = resumable;
                answer = askOverwrite(q);
            }
        }
        const bool resume = answer == "Resume";
        startFile(row, resume ? st.st_size : 0);
        doneBefore_ = queue_.totalQueueDone();
        filesLeft_ = queue_.getQueueLeftCount();
        postProgress(false);
        logRow("Transferring.", row);
        FileTransferResult moved;
        moved.ok = true;
        if (answer != "No") {
            ++counter_;
            try {
                moved = ctx_.fs.download(
                    ctx_, remotePath, localPath, resume,
                    [this](std::uint64_t done) { return onWork(done); }, row.size);
            } catch (const ::platform::net::SocketError&) {
                // The session takes the lost-connection path; first the user learns what
                // became of this file.
                --counter_;
                downloadCut(row, resume, exists ? &st : nullptr);
                throw;
            }
        }
        if (!ctx_.cancel.requested()) {
            if (moved.ok) {
                logRow("Completed.", row);
            } else {
                --counter_;
                fileFailed(row, moved, "Download");
            }
            queue_.mark(current);
        }
        onWork(0);
    }
    if (!ctx_.cancel.requested())
        for (const auto& [local, remote] : queue_.emptyFolders())
            createFolderPath(local);
    bool result = true;
    if (ctx_.cancel.requested()) {
        if (current >= 0) {
            logRow("Cancelled.", queue_.row(current));
            --counter_;
        }
        ctx_.report.message("Downloaded cancelled.", PaneColor::Red);
        ctx_.cancel.reset();
        result = false;
    }
    endTransferWindow(2);
    goTo(quiet, start);
    folder_.setPath(start);
    if (visible)
        ctx_.report.message(countOfFiles("Downloaded", std::max(counter_, 0)), PaneColor::Black);
    // A copy or move that goes on from here must not take a broken file for a whole one.
    if (failed_ > 0) {
        ctx_.report.message(countOfFiles("Failed:", failed_), PaneColor::Red);
        result = false;
    }
    return result;
}

} // namespace tandrel
