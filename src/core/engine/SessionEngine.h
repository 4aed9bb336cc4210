#pragma once
// The session engine: one worker thread that owns the session's FTP control connection, its
// current folder and the listing the window shows, and carries out the window's commands one
// at a time. The command slot hands them over; a table maps each four-letter code to an
// operation. It never touches a widget: it reports through a WindowPort.

#include "core/engine/CommandSlot.h"
#include "core/engine/ControlConnection.h"
#include "core/engine/EditedFiles.h"
#include "core/engine/FtpFs.h"
#include "core/engine/FxpLink.h"
#include "core/engine/HiddenItems.h"
#include "core/engine/KeepAlive.h"
#include "core/engine/Listing.h"
#include "core/engine/Navigation.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"
#include "core/engine/ops/Search.h"
#include "core/engine/ops/SyncPlan.h"
#include "core/engine/threaded/TransferPool.h"
#include "shared/HostInfo.h"
#include "shared/WindowPort.h"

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
    SessionEngine(WindowPort& window, HostRecord& host);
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
    // The partner of a server-to-server copy ("FXPM", "FXPS"); written by the window.
    FxpLink fxp;

    bool busy() const { return command.isBusy(); }
    std::string currentPath() const { return folder_.path(); }
    std::string systemType() const;
    bool resumeSupported() const { return control_.resumeSupported(); }
    // What the server offers and which commands the session uses; safe from the window thread.
    std::string capabilitiesText() const { return control_.capabilitiesText(); }
    // "TLSv1.3, TLS_AES_256_GCM_SHA384" while the control connection is encrypted, else empty.
    std::string tlsDescription() const { return control_.tlsDescription(); }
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

    // What the next "SEAR" looks for: the window's copy of its controls, set before the
    // command is placed, so the walk never reads a control on this thread.
    void setSearchCriteria(SearchCriteria criteria);

private:
    using Handler = void (SessionEngine::*)(const std::string& arg);
    struct Command {
        const char* code;
        Handler run;
    };
    static const Command kCommands[];

    void run();
    bool startUp();
    void mainLoop();
    void dispatch(const std::string& code, const std::string& arg);
    Navigation navigation(bool announce = true);

    // Commands.
    void keepAliveNow(const std::string&);
    void reload(const std::string&);
    void changeDir(const std::string& path);
    void cdup(const std::string&);
    void download(const std::string& arg);
    void uploadVisible(const std::string& arg);
    void uploadHidden(const std::string& arg);
    void cutPaste(const std::string& arg);
    // Changes to the server's files (SessionEngineRemoteOps.cpp).
    void makeFolder(const std::string& name);
    void renameItem(const std::string& arg);
    void deleteItems(const std::string& arg);
    void copyOnServer(const std::string& arg);
    void moveOnServer(const std::string& arg);
    void customCommand(const std::string& line);
    void serverHelp(const std::string&);
    void downloadThreaded(const std::string& arg);
    void uploadThreaded(const std::string& arg);
    // The properties windows (SessionEngineProperties.cpp).
    void properties(const std::string& arg);
    // Folder synchronisation (SessionEngineSync.cpp).
    void syncronizeInit(const std::string& arg);
    void syncronizeFiles(const std::string& arg);
    bool syncStopped() const;
    // The search window's walk (SessionEngineSearch.cpp).
    void searchServer(const std::string&);
    // Server-to-server copy (SessionEngineFxp.cpp): the source's side and the target's side.
    void fxpMaster(const std::string& arg);
    void fxpSlave(const std::string&);
    bool fxpWait(const std::atomic<int>& value, int limitMs);
    void fxpRelay(int n, std::intptr_t wParam, std::string text = {});
    // Remote files open in local programs (SessionEngineEditing.cpp).
    void editFile(const std::string& arg);
    void editFileInFolder(const std::string& arg);
    void pollEditedFiles(const std::string&);
    void openForEditing(const std::string& arg);
    EditUpload uploadChanges(EditedFile& file);
    void closeEditedFile(std::size_t row);
    void noticeHandOvers();
    void retryEditedFilesNow();
    void finishEditing();
    void readEditPollInterval();
    EditedFiles& edits();
    void reconnectSession(const std::string&);
    void disconnectSession(const std::string&);
    void nothing(const std::string&) {}

    // Life of the session.
    bool login();
    void afterLogin();
    void loginAgain();
    void clearWindowState();
    void onSocketError(const std::exception& e, const std::string& code, const std::string& arg);
    void quitAndClose();
    void stopEngine();
    void csockOnStatus(platform::net::Status status, const std::string& text);
    std::shared_ptr<TransferPool> startPool();

    WindowPort& window_;
    HostRecord& host_;
    std::thread thread_;
    WindowReporter report_;
    ControlConnection control_;
    FtpFs ftpFs_{control_};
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
    std::shared_ptr<TransferPool> pool_;             // guarded by stateLock_
    LoginRetries poolRetries_ = kWorkerLoginRetries; // guarded by stateLock_
    mutable std::mutex hiddenLock_;
    HiddenItems hidden_;
    mutable std::mutex searchLock_;
    SearchCriteria search_;

    bool stopRequested_ = false;
    std::int64_t lastActivityTick_ = 0;
    std::unique_ptr<EditedFiles> edits_; // made at the first opening
    // The list of the last comparison: "SYNC" carries out what the wizard made of it.
    std::vector<SyncEntry> syncEntries_;
    std::int64_t lastPollTick_ = 0;
    std::int64_t editPollIntervalMs_ = 1000;
};

} // namespace tandrel
