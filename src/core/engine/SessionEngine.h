#pragma once
// The session engine: one worker thread that owns the session's FTP control connection, its
// current folder and the listing the window shows, and carries out the window's commands one
// at a time. The command slot hands them over; the loop dispatches each to its handler here or
// to the feature it belongs to. It never touches a widget: it reports through its port.

#include "core/engine/CommandSlot.h"
#include "core/engine/ControlConnection.h"
#include "core/engine/FtpFs.h"
#include "core/engine/FxpLink.h"
#include "core/engine/HiddenItems.h"
#include "core/engine/KeepAlive.h"
#include "core/engine/Listing.h"
#include "core/engine/Navigation.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/features/FileTransfers.h"
#include "core/engine/features/FolderSync.h"
#include "core/engine/features/FxpMaster.h"
#include "core/engine/features/FxpSlave.h"
#include "core/engine/features/RemoteChanges.h"
#include "core/engine/features/RemoteEditing.h"
#include "core/engine/features/RemoteSearch.h"
#include "core/engine/features/SessionParts.h"
#include "core/engine/ops/Search.h"
#include "core/engine/sftp/SftpConnection.h"
#include "core/engine/threaded/TransferPool.h"
#include "shared/HostInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {
enum class Status;
} // namespace platform::net

namespace tandrel {

class SessionEngine {
public:
    SessionEngine(SessionPort& window, HostRecord& host);
    ~SessionEngine(); // joins the thread when it still runs (tests); the program never frees it
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // Starts the thread (at a lower priority); everything the body reads is set by then.
    void start();
    // Waits until the thread body has returned.
    void join();

    // Shared with the window.
    CommandSlot command;
    std::atomic<bool> quitRequested{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> editPollActive{false};
    std::atomic<bool> cancelRequested{false};
    // The thread has ended without a main loop (the first login failed) or after stopping:
    // nothing will take a command any more.
    std::atomic<bool> ended{false};
    // The partner of a server-to-server copy; written by the window.
    FxpLink fxp;

    bool busy() const { return command.isBusy(); }
    std::string currentPath() const { return folder_.path(); }
    std::string systemType() const;
    bool resumeSupported() const { return overSftp_ || control_.resumeSupported(); }
    // What the server offers and which commands the session uses; safe from the window thread.
    std::string capabilitiesText() const;
    // What protects the connection: "TLSv1.3, TLS_AES_256_GCM_SHA384" while an FTP control
    // connection is encrypted, "SSH, aes256-gcm@openssh.com" for SFTP; else empty.
    std::string tlsDescription() const;
    // The session speaks SFTP (fixed for the engine's life by the host record).
    bool overSftp() const { return overSftp_; }
    std::vector<std::string> knownRemotePaths() const { return folder_.known(); }
    // The listing last published to the window.
    std::shared_ptr<const Listing> listing() const { return folder_.published(); }
    // What FEAT said at the last login.
    ServerCapabilities capabilities() const;

    // The pool of threaded transfers; null until the session's first threaded transfer.
    std::shared_ptr<TransferPool> transferPool() const;
    // For tests: the pool, when it starts, uses these instead of its workers' fixed pauses.
    void setPoolRetries(const LoginRetries& retries);

    // The window's hidden items; the engine skips them in transfers.
    void setHiddenItems(HiddenItems items);
    HiddenItems hiddenItems() const;

    // What the next search looks for: the window's copy of its controls, set before the
    // command is placed, so the walk never reads a control on this thread.
    void setSearchCriteria(SearchCriteria criteria);

private:
    void run();
    bool startUp();
    void mainLoop();
    void dispatch(const SessionCommand& taken);
    Navigation navigation(bool announce = true);

    // The commands of the session's own life; dispatch sends the rest where they belong.
    void handle(const cmd::KeepAlive&);
    void handle(const cmd::Reconnect&);
    void handle(const cmd::Disconnect&);
    void refuseServerToServer();

    // Life of the session.
    bool login();
    void afterLogin();
    void loginAgain();
    void clearWindowState();
    void onSocketError(const std::exception& e, const SessionCommand& taken);
    void onConnectionLost(const std::string& why, const SessionCommand& taken);
    void quitAndClose();
    void stopEngine();
    void csockOnStatus(platform::net::Status status, const std::string& text);

    SessionPort& window_;
    HostRecord& host_;
    std::thread thread_;
    WindowReporter report_;
    ControlConnection control_;
    FtpFs ftpFs_{control_};
    const bool overSftp_;
    SftpConnection sftp_;
    CancelToken cancel_;
    OpContext ctx_;
    // The FTP side of ctx_, for what only FTP has: the login, server to server, HELP, QUIT.
    FtpContext ftp_;
    SessionFolder folder_;
    TransferBatch batch_;
    KeepAlive keepAlive_;

    mutable std::mutex stateLock_;
    std::string systemType_;
    ServerCapabilities caps_;
    std::string sshDescription_;
    mutable std::mutex hiddenLock_;
    HiddenItems hidden_;

    bool stopRequested_ = false;
    std::int64_t lastActivityTick_ = 0;

    // The features, each with its own state; they work on the parts above.
    SessionParts parts_;
    FileTransfers transfers_;
    RemoteChanges changes_;
    RemoteEditing editing_;
    RemoteSearch search_;
    FolderSync sync_;
    FxpMaster fxpMaster_;
    FxpSlave fxpSlave_;
};

} // namespace tandrel
