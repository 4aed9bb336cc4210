// Downloads and uploads of any mix of files and folders: the transfer queue, the questions about
// existing targets, progress, and the summary lines.

#include "core/engine/CommandArgs.h"
#include "core/engine/TFTPThread.h"
#include "platform/net/TcpClient.h"
#include "platform/registry/Registry.h"
#include "shared/Formatting.h"
#include "shared/GlobalConsts.h"
#include "shared/LocalFiles.h"
#include "shared/Trace.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// This is the steady clock in milliseconds, so progress timing is unaffected when the wall clock
// is changed.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string localTimeText(std::time_t t, bool withTime) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, withTime ? "%Y-%m-%d %H:%M" : "%Y-%m-%d", &tm);
    return buf;
}

// For example, plural("Downloaded", 1) gives "Downloaded 1 file." and plural("Downloaded", 3)
// gives "Downloaded 3 files."
std::string plural(const char* verb, int n) {
    return std::string(verb) + " " + std::to_string(n) + (n == 1 ? " file." : " files.");
}

// A name a server sent us must never lead outside the folder it is written into.
bool unsafeLocalName(const std::string& name) {
    // Rejected names are the empty name, "." and "..", names containing '/', and names containing
    // a NUL, which would cut the path short in C calls. For example, ".." and "a/../b" are both
    // rejected.
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
           name.find('\0') != std::string::npos;
}

// Folders of the queue that no file row lies in: they would not appear on the other side by
// themselves, and a copy of a tree should keep its empty folders.
std::vector<std::pair<std::string, std::string>> emptyFolders(const TransferQueue& queue) {
    // A folder counts as holding something when any other row's localFolder starts with its local
    // path, whether that row is a file or a subfolder at any depth. The trailing "/" keeps
    // "/t/dx/" from matching "/t/d/". Every pair of rows is compared.
    std::vector<std::pair<std::string, std::string>> out; // local path, remote path
    for (int i = 0; i < queue.getQueueCount(); ++i) {
        const QueueRow& f = queue.row(i);
        if (!f.isFolder)
            continue;
        const std::string local = f.localFolder + f.name + "/";
        bool holdsSomething = false;
        for (int j = 0; j < queue.getQueueCount() && !holdsSomething; ++j) {
            const QueueRow& r = queue.row(j);
            holdsSomething = j != i && r.localFolder.compare(0, local.size(), local) == 0;
        }
        if (!holdsSomething)
            out.emplace_back(local, f.remoteFolder + f.remoteName + "/");
    }
    return out;
}

// The slash is kept in the folder, so folderOf("/a/b.txt") is "/a/" and nameOf gives "b.txt". A
// path with no slash has an empty folder and is itself the name.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void TFTPThread::transferLog(bool upload, const std::string& status, const std::string& from,
                             const std::string& to) {
    debugTrace({}, "[0]: " + Trace::timestamp() + "\t" + (upload ? " UPLOAD " : " DOWNLOAD ") +
                       "\t" + status + "\t" + from + "\t" + to);
}

// When a stored value exists, autoResume_ is true only for the integer 1, and the user is not
// asked again. When no value exists, the offer is made on the first resume. A registry error
// leaves both flags unchanged.
void TFTPThread::readAutoresume() {
    try {
        platform::Registry reg;
        if (reg.valueExists(kRootKey, "autoresume")) {
            auto v = reg.readValue(kRootKey, "autoresume");
            autoResume_ = v && v->type == platform::ValueType::Int && v->number == 1;
            offerAutoResume_ = false;
        } else {
            autoResume_ = false;
            offerAutoResume_ = true;
        }
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("autoresume: ") + e.what());
    }
}

void TFTPThread::offerAutoresume() {
    std::any answer = window_.ask({MsgAskAutoresume});
    const auto* choice = std::any_cast<AutoresumeChoice>(&answer);
    // A "No" or a missing answer stores nothing and keeps offerAutoResume_ set, so the offer comes
    // back on the next resume.
    if (!choice || *choice == AutoresumeChoice::No)
        return;
    offerAutoResume_ = false;
    autoResume_ = *choice == AutoresumeChoice::Yes;
    try {
        platform::Registry().writeInt(kRootKey, "autoresume", autoResume_ ? 1 : 0);
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("autoresume: ") + e.what());
    }
}

// What to do with an existing target: "Yes", "No", "Resume" (the "to all" answers set their
// flags and come back as "Yes" or "No").
std::string TFTPThread::askOverwrite(const ToverWriteQuestion& q) {
    // The "to all" flags last for the rest of the command. downloadFiles clears both at its start,
    // and uploadFiles sets yesToAll_ from replaceAll and clears noToAll_.
    window_.post({MsgPlaySound, 5});
    std::any answer = window_.ask({MsgOverWriteResumeWindow, 0, 0, q});
    const auto* word = std::any_cast<std::string>(&answer);
    // No answer at all (the window went away) skips the file: nothing is overwritten unasked.
    const std::string w = word ? *word : "No";
    if (w == "Yes to All") {
        yesToAll_ = true;
        return "Yes";
    }
    if (w == "No to All") {
        noToAll_ = true;
        return "No";
    }
    if (w == "Resume") {
        // The first "Resume" of a session may also ask whether resuming should become automatic.
        if (offerAutoResume_)
            offerAutoresume();
        return "Resume";
    }
    // Any word other than those handled above counts as "No".
    return w == "Yes" ? "Yes" : "No";
}

void TFTPThread::setHiddenItems(HiddenItems items) {
    // hidden_ is only touched under hiddenLock_; the getter returns a copy, so callers use it
    // without holding the lock.
    std::lock_guard guard(hiddenLock_);
    hidden_ = std::move(items);
}

HiddenItems TFTPThread::hiddenItems() const {
    std::lock_guard guard(hiddenLock_);
    return hidden_;
}

void TFTPThread::postProgress(bool statusOnly) {
    window_.post({MsgCopyMoveWindowUpdate, statusOnly ? 1 : 0, 0, progress_.texts()});
}

// Remote folders expand breadth-first, like local ones: each folder row is entered with changeDir
// so that listing() lists it. A cancel stops expansion, leaves the unexpanded folders not done and
// makes the result false.
bool TFTPThread::expandRemoteQueue() {
    quietMessages_ = quietListing_ = true;
    const std::string start = currentPath();
    // The quiet flags suppress the per-folder listing output; they are lifted only for the moment
    // a skip message is sent.
    for (int i = 0; i < queue_.getQueueCount() && !cancelRequested; ++i) {
        QueueRow row = queue_.row(i);
        if (!row.isFolder || row.done)
            continue;
        const std::string folder = row.remoteFolder + row.remoteName;
        progress_.setStatus(estimatingText(folder, "../"));
        postProgress(true);
        changeDir(folder + "/");
        const auto list = listing();
        const std::string local = row.localFolder + row.name + "/";
        for (int e = 0; e < list->count(); ++e) {
            const auto& entry = list->row(e);
            const std::string& name = entry.name;
            // Server names become local file names, so any name unsafeLocalName rejects is
            // skipped, and it is reported even though messages are otherwise quiet.
            if (unsafeLocalName(name)) {
                quietMessages_ = false;
                sendMess("Skipping unsafe name: " + entry.name, PaneColor::Red);
                quietMessages_ = true;
                continue;
            }
            QueueRow child;
            child.name = child.remoteName = name;
            child.date = listingDateText(entry.time);
            child.isFolder = entry.isFolder();
            child.size = child.isFolder ? 0 : entry.size;
            child.localFolder = local;
            child.remoteFolder = folder + "/";
            queue_.intoQueue(std::move(child));
        }
        queue_.mark(i);
    }
    // The session goes back to the folder it was in before expansion changed directories.
    if (currentPath() != start)
        changeDir(start);
    quietMessages_ = quietListing_ = false;
    progress_.setStatus({});
    postProgress(true);
    return !cancelRequested;
}

// Local trees expand breadth-first: children are appended while the loop runs and are reached
// later in the same loop. The row is copied because intoQueue can reallocate the vector.
void TFTPThread::expandLocalQueue() {
    for (int i = 0; i < queue_.getQueueCount(); ++i) {
        QueueRow row = queue_.row(i);
        if (!row.isFolder || row.done)
            continue;
        const std::string folder = row.localFolder + row.name;
        progress_.setStatus(estimatingText(folder + "/", "../"));
        postProgress(true);
        std::error_code ec;
        // An unreadable folder sets ec and ends only its own walk; it is still marked done.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            QueueRow child;
            child.name = child.remoteName = name;
            child.localFolder = folder + "/";
            child.remoteFolder = row.remoteFolder + row.name + "/";
            std::error_code sec;
            auto status = it->symlink_status(sec);
            if (fs::is_symlink(status) && fs::is_directory(it->status(sec))) {
                // A linked folder is not walked into: links can form cycles, and what they
                // point at may be anywhere.
                debugTrace("Not following the linked folder " + child.localFolder + name);
                continue;
            }
            struct stat st {};
            if (::stat((child.localFolder + name).c_str(), &st) != 0)
                continue;
            child.isFolder = S_ISDIR(st.st_mode);
            child.size = child.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
            child.date = localTimeText(st.st_mtime, false);
            child.sourceIndex = row.sourceIndex;
            queue_.intoQueue(std::move(child));
        }
        queue_.mark(i);
    }
    progress_.setStatus({});
    postProgress(true);
}

// Only the first row's local folder is checked, and it is compared with the total size of the
// queue. That total ignores files that already exist or will be resumed.
bool TFTPThread::checkDiskSpace() {
    if (queue_.getQueueCount() == 0)
        return true;
    // The file system of the target folder: the nearest folder of it that exists.
    fs::path p = queue_.row(0).localFolder;
    std::error_code ec;
    // Target folders may not exist yet, so the path climbs to its nearest existing ancestor; the
    // loop stops at the root or an empty path.
    while (!p.empty() && !fs::exists(p, ec) && p.has_parent_path() && p != p.parent_path())
        p = p.parent_path();
    struct statvfs vfs {};
    // If statvfs fails, the transfer goes ahead without asking.
    if (::statvfs(p.c_str(), &vfs) != 0)
        return true;
    const auto freeBytes =
        static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    const std::int64_t needed = queue_.getTotalQueueSize();
    debugTrace("getTotalQueueSize: " + std::to_string(needed));
    if (freeBytes >= needed)
        return true;
    std::any answer = window_.ask({MsgDiskFullCheck, 0, 0, DiskSpaceQuestion{freeBytes, needed}});
    const bool* yes = std::any_cast<bool>(&answer);
    // Only an explicit true answer lets the download continue.
    return yes && *yes;
}

void TFTPThread::endTransferWindow() {
    window_.post({MsgCopyMoveWindowVisibility, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Every item is looked up in its folder's listing before anything transfers. One missing or unsafe
// item aborts the whole command, returns to start and hides the window.
bool TFTPThread::downloadFiles(const std::string& argument, bool visible) {
    debugTrace("downloadFiles: " + argument);
    const std::string start = currentPath();
    if (visible)
        window_.post({MsgCopyMoveWindowVisibility, 1});
    quietMessages_ = quietListing_ = true;
    queue_.cleanQueue();
    int counter = 0;
    const CommandItems args = splitCommandItems(argument);
    std::string target = args.target;
    // The target gets a trailing "/" so that localFolder + name forms a path.
    if (!target.empty() && target.back() != '/')
        target += '/';

    for (const auto& path : args.items) {
        const std::string folder = folderOf(path);
        const std::string name = nameOf(path);
        // Items with no folder part are looked up in whatever folder is current.
        if (!folder.empty() && folder != currentPath())
            changeDir(folder);
        const auto list = listing();
        const int id = list->getDirListID(name);
        if (id < 0 || unsafeLocalName(name)) {
            quietMessages_ = quietListing_ = false;
            sendMess("Can't read from source disk or file.", PaneColor::Red);
            showErrorAndWait("Cannot copy file: Cannot read from the source file or disk.");
            if (currentPath() != start)
                changeDir(start);
            endTransferWindow();
            window_.post({MsgPlaySound, 1});
            return false;
        }
        const auto& entry = list->row(id);
        QueueRow row;
        row.name = row.remoteName = entry.name;
        row.date = listingDateText(entry.time);
        row.isFolder = list->isFolder(id);
        row.size = row.isFolder ? 0 : entry.size;
        row.localFolder = target;
        // remoteFolder is read after any changeDir, so it is the folder the item was actually
        // found in.
        row.remoteFolder = currentPath();
        queue_.intoQueue(std::move(row));
    }

    cancelRequested = false;
    expandRemoteQueue();
    quietMessages_ = quietListing_ = true;
    const HiddenItems hidden = hiddenItems();
    // Hidden rows are dropped after expansion, so files inside expanded folders are filtered too.
    // i advances only when nothing was removed, because removeAt shifts the later rows down.
    for (int i = 0; i < queue_.getQueueCount();) {
        const QueueRow& r = queue_.row(i);
        if (hidden.bannedFile(r.remoteName, r.remoteFolder)) {
            quietMessages_ = false;
            sendMess("Skipping hidden file: " + r.name, PaneColor::Black);
            quietMessages_ = true;
            queue_.removeAt(i);
        } else {
            ++i;
        }
    }
    for (const auto& r : queue_.rows())
        if (!r.isFolder)
            transferLog(false, "Queued\t", r.remoteFolder + r.remoteName, r.localFolder + r.name);
    progress_.startCommand(false, queue_.getTotalQueueSize(), nowMs());
    postProgress(false);
    yesToAll_ = noToAll_ = false;
    // Declining the space question sets cancel, so the loop below never runs and the cancel branch
    // reports it.
    if (!checkDiskSpace())
        cancelRequested = true;

    int current = -1;
    while (!cancelRequested && (current = queue_.getFileFromQueue()) >= 0) {
        QueueRow row = queue_.row(current);
        if (row.isFolder) {
            // An empty folder still appears on the local side.
            createFolderPath(row.localFolder + row.name + "/");
            queue_.mark(current);
            continue;
        }
        const std::string remotePath = row.remoteFolder + row.remoteName;
        const std::string localPath = row.localFolder + row.name;
        createFolderPath(row.localFolder);
        struct stat st {};
        const bool exists = ::stat(localPath.c_str(), &st) == 0;
        // A new file gets "Yes". An existing one takes its answer from the "to all" flags, and an
        // empty answer means the user must be asked.
        std::string answer = exists ? (yesToAll_ ? "Yes" : noToAll_ ? "No" : "") : "Yes";
        if (answer.empty()) {
            // A local file is resumable when it is shorter and the server supports resume. For
            // example, 400 local bytes of a 1000-byte remote file resume with st_size, 400, as the
            // offset.
            const bool resumable = st.st_size < row.size && resumeSupported_;
            if (resumable && autoResume_) {
                answer = "Resume";
            } else {
                ToverWriteQuestion q;
                q.questionText = "This folder already contains a file named '" + row.name + "'.";
                q.existingSize = formatSize(st.st_size);
                q.existingDate = "modified: " + localTimeText(st.st_mtime, true) + ":00";
                q.newSize = formatSize(row.size);
                q.newDate = "modified: " + row.date + ":00";
                q.fileName = row.name;
                q.resumeAllowed = resumable;
                answer = askOverwrite(q);
            }
        }
        const bool resume = answer == "Resume";
        progress_.startFile(shortenTransferPath(remotePath, ".../..."),
                            shortenTransferPath(localPath, "..../..."), row.size,
                            resume ? st.st_size : 0);
        doneBefore_ = queue_.totalQueueDone();
        filesLeft_ = queue_.getQueueLeftCount();
        postProgress(false);
        transferLog(false, "Transferring.", remotePath, localPath);
        // counter counts the files handed to CSockDownload; its result is not checked here.
        if (answer != "No") {
            ++counter;
            CSockDownload(remotePath, localPath, resume);
        }
        // A cancel leaves the row not done. Any other outcome, skipped files included, logs
        // "Completed." and marks the row.
        if (!cancelRequested) {
            transferLog(false, "Completed.", remotePath, localPath);
            queue_.mark(current);
        }
        onWork(0);
    }
    if (!cancelRequested)
        for (const auto& [local, remote] : emptyFolders(queue_))
            createFolderPath(local);
    bool result = true;
    if (cancelRequested) {
        // current is still the row that was being worked on when the cancel came. It is -1 when
        // the loop never started, for example after the disk-space question was declined.
        if (current >= 0) {
            const QueueRow& row = queue_.row(current);
            transferLog(false, "Cancelled.", row.remoteFolder + row.remoteName,
                        row.localFolder + row.name);
            --counter;
        }
        quietMessages_ = false;
        sendMess("Downloaded cancelled.", PaneColor::Red);
        // The flag is cleared so the next command starts without a cancel, and false is returned.
        cancelRequested = false;
        result = false;
    }
    endTransferWindow();
    window_.post({MsgPlaySound, 2});
    if (currentPath() != start)
        changeDir(start);
    quietMessages_ = quietListing_ = false;
    if (visible)
        sendMess(plural("Downloaded", std::max(counter, 0)), PaneColor::Black);
    return result;
}

// Returns to the deepest folder shared with the target, then makes and enters each remaining
// component. For example, with start "/a/b/c/" and target "/a/b/x/y/", common is 5, the session
// changes to "/a/b/", then "x" and "y" are made if missing and entered.
void TFTPThread::createRemoteDirs(const std::string& target) {
    debugTrace("createRemoteDirs: " + target);
    const bool wasQuietMessages = quietMessages_;
    quietListing_ = quietMessages_ = true;
    const std::string start = currentPath();
    size_t common = 0;
    for (size_t i = 0; i < start.size() && i < target.size() && start[i] == target[i]; ++i)
        if (start[i] == '/')
            common = i + 1;
    if (start.substr(0, common) != start)
        changeDir(start.substr(0, common));
    std::string rest = target.substr(common);
    bool failed = false;
    // The walk ends when only "/" or nothing remains of rest.
    while (rest.size() > 1 && !failed) {
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        if (part.empty())
            break;
        // The folder is relisted at each step because the previous step may have just made or
        // entered it.
        reloadDir();
        const auto list = listing();
        const int id = list->getDirListID(part);
        // An existing entry with this name that is neither a folder nor a link cannot be used. The
        // function returns at once with cancelRequested set.
        if (id >= 0 && !list->isFolder(id) && !list->isLink(id)) {
            cancelRequested = true;
            showErrorAndWait("Cannot replace " + part +
                             ": There is already a file with the same name as the folder name "
                             "you specified. Specify a different name.");
            return;
        }
        if (id < 0) {
            csockSendCommand("MKD " + part);
            // A 550 reply to either MKD or CWD counts as failure and stops the walk.
            if (replyCode() == "550") {
                failed = true;
                break;
            }
        }
        csockSendCommand("CWD " + part);
        if (replyCode() == "550")
            failed = true;
    }
    // On success the earlier quiet-messages state comes back, and listing output is no longer
    // quiet.
    if (!failed) {
        changeDir(start);
        quietListing_ = false;
        quietMessages_ = wasQuietMessages;
        return;
    }
    quietMessages_ = false;
    showErrorAndWait("Can't create remote directories, no permission, aborting.");
    sendMess("Can't create remote directories, no permission, aborting.", PaneColor::Red);
    cancelRequested = true;
    changeDir(start);
    quietListing_ = false;
}

// Top-level items are queued against the current server folder, and the local trees are expanded.
// Each row then gets its remote folder built by createRemoteDirs before the existing-target
// question and the upload.
void TFTPThread::uploadFiles(const std::string& argument, bool visible, bool replaceAll) {
    debugTrace("uploadFiles:" + argument);
    if (visible)
        window_.post({MsgCopyMoveWindowVisibility, 1});
    const std::string start = currentPath();
    quietMessages_ = quietListing_ = true;
    queue_.cleanQueue();
    int counter = 0;
    const CommandItems args = splitCommandItems(argument);
    for (size_t s = 0; s < args.items.size(); ++s) {
        std::string path = args.items[s];
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        QueueRow row;
        row.name = row.remoteName = nameOf(path);
        row.localFolder = folderOf(path);
        row.remoteFolder = start;
        row.sourceIndex = static_cast<int>(s);
        struct stat st {};
        // Anything that is not a regular file is queued as a folder, so a missing path becomes a
        // folder row for expandLocalQueue.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            row.size = st.st_size;
            row.date = localTimeText(st.st_mtime, true);
            // Only top-level files are logged as queued; files found by expansion are logged when
            // they transfer.
            transferLog(true, "Queued\t", path, start + row.name);
        } else {
            row.isFolder = true;
            row.date = localTimeText(std::time(nullptr), true);
        }
        queue_.intoQueue(std::move(row));
    }
    expandLocalQueue();
    progress_.startCommand(true, queue_.getTotalQueueSize(), nowMs());
    postProgress(false);
    // cancel is reset only after expansion, and replaceAll answers every existing-target question
    // with yes.
    cancelRequested = false;
    yesToAll_ = replaceAll;
    noToAll_ = false;

    int current = -1;
    while (!cancelRequested && (current = queue_.getFileFromQueue()) >= 0) {
        QueueRow row = queue_.row(current);
        if (row.isFolder) {
            createRemoteDirs(row.remoteFolder + row.remoteName + "/");
            // A folder row is marked only without a cancel; if createRemoteDirs set one, the loop
            // ends with the row still not done.
            if (!cancelRequested)
                queue_.mark(current);
            continue;
        }
        const std::string localPath = row.localFolder + row.name;
        const std::string remotePath = row.remoteFolder + row.remoteName;
        progress_.startFile(shortenTransferPath(localPath, "..../..."),
                            shortenTransferPath(remotePath, ".../..."), row.size, 0);
        postProgress(false);
        // createRemoteDirs runs for every file and relists at each step; it sets cancelRequested
        // when a folder cannot be made.
        createRemoteDirs(row.remoteFolder);
        if (cancelRequested)
            break;
        if (row.remoteFolder != currentPath()) {
            quietListing_ = quietMessages_ = true;
            changeDir(row.remoteFolder);
            getServerPath();
        }
        const auto list = listing();
        const int id = list->getDirListID(row.remoteName);
        std::string answer = "Yes";
        std::int64_t remoteSize = 0;
        if (id >= 0) {
            remoteSize = list->row(id).size;
            if (noToAll_) {
                answer = "No";
            } else if (!yesToAll_) {
                // A remote file is resumable when it is smaller than the local one, with
                // remoteSize as the offset.
                const bool resumable = row.size > remoteSize;
                if (resumable && autoResume_) {
                    answer = "Resume";
                } else {
                    const std::string date = listingDateText(list->row(id).time);
                    ToverWriteQuestion q;
                    q.questionText =
                        "This folder already contains a file named '" + row.name + "'.";
                    q.existingSize = formatSize(remoteSize);
                    // A date text of exactly five characters is shown as it is; any other length
                    // gets ":00" appended.
                    q.existingDate = "modified: " + date + (date.size() == 5 ? "" : ":00");
                    q.newSize = formatSize(row.size);
                    q.newDate = "modified: " + row.date;
                    q.fileName = row.name;
                    q.resumeAllowed = resumable;
                    answer = askOverwrite(q);
                }
            }
        }
        const bool resume = answer == "Resume";
        progress_.startFile(shortenTransferPath(localPath, "..../..."),
                            shortenTransferPath(remotePath, ".../..."), row.size,
                            resume ? remoteSize : 0);
        doneBefore_ = queue_.totalQueueDone();
        filesLeft_ = queue_.getQueueLeftCount();
        transferLog(true, "Transferring.", localPath, remotePath);
        if (answer != "No" && !cancelRequested) {
            ++counter;
            CsockUpload(localPath, remotePath, resume, remoteSize);
            // transferred is set only when the upload ended without a cancel; cutPaste relies on
            // it.
            if (!cancelRequested)
                queue_.row(current).transferred = true;
        }
        if (cancelRequested) {
            transferLog(true, "Cancelled.", localPath, remotePath);
        } else {
            transferLog(true, "Completed.", localPath, remotePath);
            // Skipped rows are marked too, so getFileFromQueue moves past them.
            queue_.mark(current);
        }
        onWork(0);
    }
    if (!cancelRequested)
        for (const auto& [local, remote] : emptyFolders(queue_))
            createRemoteDirs(remote);
    endTransferWindow();
    window_.post({MsgPlaySound, 3});
    if (currentPath() != start) {
        quietListing_ = quietMessages_ = true;
        changeDir(start);
    }
    quietMessages_ = quietListing_ = false;
    // The window shows the folder the upload started in, with what it now holds.
    publishListing(listing());
    window_.post({MsgThreadChangedDir});
    if (cancelRequested) {
        // On cancel the count drops by one, and the max with 0 below keeps the reported number
        // from going negative.
        --counter;
        sendMess("Upload cancelled or failed!", PaneColor::Red);
    }
    sendMess(plural("Uploaded", std::max(counter, 0)), PaneColor::Black);
}

// After an upload that was not cancelled, a local item is deleted unless some file row from it was
// not transferred. Its rows are matched through sourceIndex, and indexes outside the item list are
// ignored.
void TFTPThread::cutPaste(const std::string& argument) {
    uploadFiles(argument, true, false);
    if (cancelRequested)
        return;
    // Only what really went to the server is removed here: a skipped or failed file, or a
    // folder with one under it, stays.
    const CommandItems args = splitCommandItems(argument);
    std::vector<bool> complete(args.items.size(), true);
    for (const auto& row : queue_.rows())
        if (!row.isFolder && !row.transferred && row.sourceIndex >= 0 &&
            static_cast<size_t>(row.sourceIndex) < complete.size())
            complete[static_cast<size_t>(row.sourceIndex)] = false;
    for (size_t s = 0; s < args.items.size(); ++s) {
        if (!complete[s])
            continue;
        std::string path = args.items[s];
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (!deleteFileOrFolder(path))
            showErrorAndWait("Can't delete local file: -->" + path + "<--");
    }
}

} // namespace tandrel
