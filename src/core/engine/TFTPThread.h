#pragma once
// The session engine: one worker thread that owns the FTP control connection and carries out
// every remote operation the window asks for, one command at a time, through the command slot.
// It never touches a widget: it reports through a WindowPort.

#include "core/engine/CommandSlot.h"
#include "core/engine/HiddenItems.h"
#include "shared/HostInfo.h"
#include "core/engine/KeepAlive.h"
#include "core/engine/Listing.h"
#include "core/engine/TransferProgress.h"
#include "core/engine/TransferQueue.h"
#include "shared/WindowPort.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {
class TcpClient;
class TcpListener;
enum class Status;
} // namespace platform::net

namespace tandrel {

struct UniqueFd;

struct PasvAddress {
    std::string host;
    std::uint16_t port = 0;
};
// The address inside the parentheses of a 227 reply; nullopt when it has no six numbers 0..255.
std::optional<PasvAddress> parsePasvReply(const std::string& line);

class TFTPThread {
public:
    TFTPThread(WindowPort& window, HostRecord& host);
    ~TFTPThread(); // joins the thread when it still runs (tests); the program never frees it
    TFTPThread(const TFTPThread&) = delete;
    TFTPThread& operator=(const TFTPThread&) = delete;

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

    bool busy() const { return command.isBusy(); }
    std::string currentPath() const;
    std::string systemType() const;
    bool resumeSupported() const { return resumeSupported_; }
    StatusPanels statusPanelText() const;
    std::vector<std::string> knownRemotePaths() const;

    // Reporting (engine thread). Public so that each operation's unit can use them.
    void sendMess(const std::string& text, PaneColor color);
    void sendMessByCode(const std::string& line); // the colour getColor gives the line
    static PaneColor getColor(const std::string& line);
    void showResponseBuffer();
    void sendStatusText(const std::string& p0, const std::string& p1, const std::string& p2);
    void showErrorAndWait(const std::string& text);

    // Control connection (engine thread).
    bool receiveMessageWithoutSend(int timeoutMs);
    bool csockSendCommand(const std::string& line);
    bool connectAndLogin();
    const std::vector<std::string>& replyBuffer() const { return reply_; }
    std::string replyCode() const {
        return reply_.empty() ? std::string() : reply_[0].substr(0, 3);
    }

    // Data connections (engine thread).
    void sendTypeIIfAlways();
    bool setupPASV(PasvAddress& address);
    bool setupPORT(std::uint16_t port);
    // One file over a data connection; failures end in cancelRequested and a message.
    void CSockDownload(const std::string& name, const std::string& localPath, bool resume);
    void CsockUpload(const std::string& localPath, const std::string& remotePath, bool resume,
                     std::int64_t remoteSize);
    std::int64_t transferOffset() const { return transferOffset_; }
    bool uploadOpenFailed() const { return uploadOpenFailed_; }

    // Transfers (engine thread): "VDOW", "VUPL"/"HUPL" and "CUTP".
    bool downloadFiles(const std::string& argument, bool visible);
    void uploadFiles(const std::string& argument, bool visible, bool replaceAll);
    void cutPaste(const std::string& argument);
    void createRemoteDirs(const std::string& target);

    // The window's hidden items; the engine skips them in transfers.
    void setHiddenItems(HiddenItems items);
    HiddenItems hiddenItems() const;

    // Folders and the listing (engine thread).
    void reloadDir();
    void changeDir(std::string path);
    void cdup();
    void getServerPath();
    // The listing last published to the window.
    std::shared_ptr<const Listing> listing() const;

private:
    void run();
    bool startUp();
    void mainLoop();
    void dispatch(const std::string& code, const std::string& arg);
    void onSocketError(const std::exception& e, const std::string& code, const std::string& arg);
    void reconnectSession();
    void loginAgain();
    void clearWindowState();
    void keepAliveNow();
    void goToStartFolder();
    void quitAndClose();
    void disconnectSession();
    void stopEngine();
    void csockOnStatus(platform::net::Status status, const std::string& text);
    bool inputPasswordBox(const std::string& user, std::string& password);
    void rememberRemotePath(const std::string& path, bool store);
    int replyTimeoutMs() const;
    void refreshReplyTimeout();
    bool askModeChange(int message, const std::string& reply);
    std::unique_ptr<platform::net::TcpListener> makeListener();
    std::unique_ptr<platform::net::TcpClient> connectPassiveData(const PasvAddress& address);
    std::unique_ptr<platform::net::TcpClient> acceptData(platform::net::TcpListener& listener,
                                                         const std::string& timedOut);
    std::unique_ptr<platform::net::TcpClient> startPassiveTransfer(const std::string& cmd,
                                                                   const PasvAddress& address);
    bool readListingData(platform::net::TcpClient& data, std::vector<std::string>& folderLines,
                         std::vector<std::string>& fileLines);
    bool listData(std::vector<std::string>& folderLines, std::vector<std::string>& fileLines);
    bool finishRefusedList();
    void receiveFile(platform::net::TcpClient& data, UniqueFd& file, const std::string& localPath);
    bool onWork(std::uint64_t bytesDone);
    void publishListing(std::shared_ptr<const Listing> listing);
    void transferLog(bool upload, const std::string& status, const std::string& from,
                     const std::string& to);
    void readAutoresume();
    void offerAutoresume();
    std::string askOverwrite(const ToverWriteQuestion& q);
    void postProgress(bool statusOnly);
    bool expandRemoteQueue();
    void expandLocalQueue();
    bool checkDiskSpace();
    void endTransferWindow();
    std::string hostForDisplay() const;

    WindowPort& window_;
    HostRecord& host_;
    std::thread thread_;
    std::unique_ptr<platform::net::TcpClient> csock_;

    mutable std::mutex stateLock_;
    std::string currentPath_;
    std::string systemType_;
    StatusPanels statusPanelText_;
    std::unique_ptr<KnownPaths> known_;

    std::vector<std::string> reply_;
    std::atomic<bool> resumeSupported_{false};
    bool peerIsLoopback_ = false;
    bool quietMessages_ = false;
    bool quietListing_ = false;
    bool stopRequested_ = false;
    std::int64_t lastActivityTick_ = 0;
    KeepAlive keepAlive_;
    int replyTimeoutMs_ = 60000;
    std::shared_ptr<const Listing> listing_;
    std::int64_t transferOffset_ = 0;
    bool uploadOpenFailed_ = false;
    bool listRefused_ = false;
    std::atomic<std::uint64_t> lastTransferBytes_{0};
    TransferQueue queue_;
    ProgressTracker progress_;
    mutable std::mutex hiddenLock_;
    HiddenItems hidden_;
    bool yesToAll_ = false;
    bool noToAll_ = false;
    bool autoResume_ = false;
    bool offerAutoResume_ = true;
    std::int64_t doneBefore_ = 0;
    int filesLeft_ = 0;
    std::int64_t lastProgressPost_ = 0;
    std::int64_t lastTopSave_ = 0;
};

} // namespace tandrel
