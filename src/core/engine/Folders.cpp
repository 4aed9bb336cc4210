// The current remote folder and its listing.

#include "core/engine/TFTPThread.h"
#include "platform/net/TcpClient.h"
#include "shared/Text.h"
#include "shared/Trace.h"

namespace tandrel {

// An empty listing is returned instead of null, so callers need no null check. The pointer is
// copied under stateLock_ because reloadDir and publishListing replace listing_ under the same
// lock.
std::shared_ptr<const Listing> TFTPThread::listing() const {
    std::lock_guard guard(stateLock_);
    return listing_ ? listing_ : std::make_shared<const Listing>();
}

// The window gets the listing as an immutable snapshot with the message, so it never reads a
// listing the engine is still writing.
void TFTPThread::publishListing(std::shared_ptr<const Listing> listing) {
    {
        std::lock_guard guard(stateLock_);
        listing_ = listing;
    }
    // The message is posted after the lock is released and carries the same snapshot that was just
    // stored.
    window_.post({MsgListChange, 0, 0, listing, nullptr});
}

void TFTPThread::rememberRemotePath(const std::string& path, bool store) {
    {
        std::lock_guard guard(stateLock_);
        known_->remember(path, store);
    }
    // In quiet listing mode the path is still remembered, but the window is not told.
    if (!quietListing_)
        window_.post({MsgThreadChangedDir, 0, 0, {}, nullptr});
}

// The path is cut from the PWD reply starting at index 5, up to the next quote. For example, `257
// "/pub/x" is current` gives "/pub/x" and then "/pub/x/". A reply of five characters or fewer
// gives "/".
void TFTPThread::getServerPath() {
    debugTrace("getServerPath");
    sendMess("PWD", PaneColor::Blue);
    csockSendCommand("PWD");
    showResponseBuffer();
    const std::string line = reply_.empty() ? std::string() : reply_[0];
    std::string path;
    if (line.size() > 5) {
        size_t end = line.find('"', 5);
        path = line.substr(5, end == std::string::npos ? std::string::npos : end - 5);
    }
    if (path.empty() || path.back() != '/')
        path += '/';
    for (char& c : path)
        if (c == '\\')
            c = '/';
    {
        std::lock_guard guard(stateLock_);
        currentPath_ = path;
    }
    rememberRemotePath(path, true);
}

void TFTPThread::goToStartFolder() {
    const std::string dir = trimmedText(host_.get().initialDir);
    // changeDir already reloads the listing, and the following PWD replaces the locally built path
    // with the server's own spelling. Without a start folder, the listing has to be loaded
    // explicitly.
    if (!dir.empty()) {
        changeDir(dir);
        getServerPath();
    } else {
        getServerPath();
        reloadDir();
    }
}

void TFTPThread::changeDir(std::string path) {
    debugTrace("changeDir: " + path);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    sendMess("CWD " + path, PaneColor::Blue);
    csockSendCommand("CWD " + path);
    showResponseBuffer();
    const std::string code = replyCode();
    // Success is judged only by the reply not being 550 or 501. The new path is then built
    // locally, without a PWD.
    if (code != "550" && code != "501" && !reply_.empty()) {
        std::string next;
        if (path.empty() || path.front() == '/') {
            next = path;
        } else {
            if (path.back() != '/')
                path += '/';
            // Example: current "/pub/" and path "docs" give "/pub/docs/". An absolute or empty
            // path is kept exactly as given.
            next = currentPath() + path;
        }
        {
            std::lock_guard guard(stateLock_);
            currentPath_ = next;
        }
        rememberRemotePath(next, true);
    } else {
        // After a refused CWD, the server is asked where it actually is, so currentPath_ matches
        // it again before the error is shown.
        getServerPath();
        rememberRemotePath(currentPath(), true);
        showErrorAndWait("Cannot change to " + path +
                         ": Directory does not exist or you have no permission to access it.");
    }
    // The listing is reloaded whether the change succeeded or failed.
    reloadDir();
}

void TFTPThread::cdup() {
    debugTrace("cdup");
    sendMess("CDUP ", PaneColor::Blue);
    csockSendCommand("CDUP");
    showResponseBuffer();
    // The server decides what the parent is, so the path is read back with PWD instead of being
    // computed.
    getServerPath();
    rememberRemotePath(currentPath(), true);
    reloadDir();
}

void TFTPThread::reloadDir() {
    debugTrace("reloadDir");
    if (!quietListing_)
        sendStatusText("Retreiving dir list...", "", "|");
    std::vector<std::string> folderLines;
    std::vector<std::string> fileLines;
    listRefused_ = false;
    {
        std::lock_guard guard(stateLock_);
        // The old listing is dropped first, so if listData fails, an empty listing is left behind
        // rather than the previous folder's.
        listing_ = std::make_shared<const Listing>();
    }
    if (!listData(folderLines, fileLines))
        return;
    bool stopSaid = false;
    // The lambda is polled by buildListing. It reports the abort only on the first poll that sees
    // it and stays true afterwards.
    auto stop = [&] {
        if (!command.holds("ABORT"))
            return false;
        if (!stopSaid)
            sendMess("Dirlist aborted by user.", PaneColor::Black);
        stopSaid = true;
        return true;
    };
    auto listing = std::make_shared<const Listing>(
        buildListing(folderLines, fileLines, currentLocalYear(), stop));
    if (quietListing_) {
        std::lock_guard guard(stateLock_);
        listing_ = listing;
    } else {
        publishListing(listing);
    }
    // LIST answered with an error has no closing reply to wait for.
    if (!listRefused_) {
        // This reads the closing reply of the LIST data transfer, with the argument -1.
        receiveMessageWithoutSend(-1);
        showResponseBuffer();
    }
    rememberRemotePath(currentPath(), true);
}

} // namespace tandrel
