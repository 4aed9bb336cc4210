/*
 * Runs one session on its own worker thread and carries out the window's commands there. start()
 * marks the command slot busy and launches run(), which logs in through startUp() and then enters
 * mainLoop(). The loop takes one command at a time and dispatches it by its variant type to
 * navigation, a feature object, or a handler in this file. A lost connection, shown either as a
 * SocketError or as an SSH link that silently dropped, goes through onConnectionLost(), which
 * clears the window and logs in again unless the session is quitting. Values the window thread
 * reads are copied under stateLock_ or hiddenLock_, and the flags both threads share are atomics.
 */
#include "core/engine/SessionEngine.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/features/ItemProperties.h"
#include "shared/Settings.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;
using platform::net::Status;

// Members are built in the header's declaration order, not the order listed here. ctx_ chooses the
// SFTP or FTP file system from overSftp_, which is declared before it. parts_ hands references to
// the earlier members to every feature, so moving a declaration in the header can give them
// unbuilt objects.
SessionEngine::SessionEngine(SessionPort& window, HostRecord& host)
    : window_(window), host_(host), report_(window),
      overSftp_(host.get().protocol == Protocol::Sftp),
      // Quitting stops a running command the way the Stop button does.
      cancel_(cancelRequested,
              [this](const char* word) {
                  // A cancel word counts as given when the command slot holds it. While quitting,
                  // the Abort word counts as given even though nobody placed it.
                  return command.holds(word) ||
                         (quitRequested && std::string_view(word) == stopWordText(StopWord::Abort));
              }),
      ctx_{overSftp_ ? static_cast<RemoteFs&>(sftp_.fs()) : ftpFs_, report_, cancel_, host_}, ftp_{control_, report_, cancel_, host_},
      batch_(ctx_, folder_), parts_{ctx_,
                                    ftp_,
                                    report_,
                                    control_,
                                    cancel_,
                                    host_,
                                    folder_,
                                    batch_,
                                    quitRequested,
                                    connected,
                                    [this] { return capabilities(); },
                                    [this] { return hiddenItems(); }},
      transfers_(parts_, window_), changes_(parts_), editing_(parts_, editPollActive), search_(parts_), sync_(parts_),
      fxpMaster_(parts_, fxp), fxpSlave_(parts_, fxp) {
    control_.setReporter(&report_);
    // This lets a blocking exchange on the control connection break off when the session quits or
    // Abort is placed, instead of waiting for the server's reply.
    control_.setInterrupt(
        [this] { return quitRequested.load() || command.holds(StopWord::Abort); });
}

// Setting quitRequested makes mainLoop call stopEngine() on its next turn and leave, so the join
// can return. If run() has already ended, the flag is simply ignored.
SessionEngine::~SessionEngine() {
    if (thread_.joinable()) {
        quitRequested = true;
        thread_.join();
    }
}

void SessionEngine::start() {
    // Busy from the start: the window must not hand over a command before the login is done.
    command.setBusy(true);
    // The lambda captures this, so the engine must outlive the thread; the destructor and join()
    // both rely on that.
    thread_ = std::thread([this] { run(); });
}

void SessionEngine::join() {
    // Guarded by joinable(), so calling join() again after the thread has been joined does
    // nothing.
    if (thread_.joinable())
        thread_.join();
}

std::string SessionEngine::systemType() const {
    // login() rewrites systemType_ on the engine thread, so the window gets a copy taken under the
    // lock.
    std::lock_guard guard(stateLock_);
    return systemType_;
}

std::string SessionEngine::capabilitiesText() const {
    if (overSftp_)
        return "SFTP (SSH file transfer): no FTP commands or features.";
    return control_.features().text();
}

std::string SessionEngine::tlsDescription() const {
    // The FTP answer comes straight from control_ without stateLock_; only the SSH description is
    // cached by login().
    if (!overSftp_)
        return control_.tls().description();
    std::lock_guard guard(stateLock_);
    return sshDescription_;
}

ServerCapabilities SessionEngine::capabilities() const {
    std::lock_guard guard(stateLock_);
    return caps_;
}

std::shared_ptr<TransferPool> SessionEngine::transferPool() const {
    return transfers_.pool();
}

void SessionEngine::setPoolRetries(const LoginRetries& retries) {
    transfers_.setPoolRetries(retries);
}

void SessionEngine::setHiddenItems(HiddenItems items) {
    // The engine takes this copy in transfers through the hiddenItems() lambda given to parts_. A
    // separate mutex keeps it apart from the login state.
    std::lock_guard guard(hiddenLock_);
    hidden_ = std::move(items);
}

HiddenItems SessionEngine::hiddenItems() const {
    std::lock_guard guard(hiddenLock_);
    return hidden_;
}

Navigation SessionEngine::navigation(bool announce) {
    // A fresh Navigation is built on each call over the shared ctx_ and folder_; it keeps nothing
    // between commands.
    return Navigation{ctx_, folder_, announce};
}

void SessionEngine::csockOnStatus(Status status, const std::string& text) {
    // Only resolving, connecting and connected change the connected flag here. The two disconnect
    // states are only traced, since the close and login paths set the flag themselves.
    switch (status) {
    case Status::hsResolving:
        report_.message("Resolving " + host_.get().host + "...", PaneColor::Black);
        connected = false;
        debugTrace("csockOnStatus \"hsResolving\"");
        break;
    case Status::hsConnecting:
        connected = false;
        debugTrace("csockOnStatus \"hsConnecting\"");
        break;
    case Status::hsConnected:
        connected = true;
        debugTrace("csockOnStatus \"hsConnected\"");
        break;
    case Status::hsDisconnecting:
        debugTrace("csockOnStatus \"hsDisconnecting\": " + text);
        break;
    case Status::hsDisconnected:
        debugTrace("csockOnStatus \"hsDisconnected\"" + text);
        break;
    default:
        report_.message("what?", PaneColor::Red);
    }
}

// ---------------------------------------------------------------------------------------------
// Life of the thread

void SessionEngine::run() {
    // One step below normal, so a busy session never makes the window sluggish.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                getpriority(PRIO_PROCESS, 0) + 1);
    // started stays false when startUp() returns false or throws. Either way the engine then
    // closes both connections and ends without entering the loop.
    bool started = false;
    try {
        started = startUp();
    } catch (const SocketError& e) {
        debugTrace(std::string("Login failed with a socket error: ") + e.what());
        report_.message(std::string("Connection lost: ") + e.what(), PaneColor::Red);
        report_.status("Disconnected.", "", "");
    } catch (const std::exception& e) {
        report_.message(std::string("Internal error: ") + e.what(), PaneColor::Red);
        report_.status("Disconnected.", "", "");
    }
    if (!started) {
        // The window sees `ended` and stops waiting for this engine; Reconnect makes a new one.
        connected = false;
        // Both connections are closed, whichever protocol was used, so nothing stays half open.
        control_.close();
        sftp_.close();
        report_.catchUp();
        ended = true;
        debugTrace("Engine ended: the first login failed");
        return;
    }
    mainLoop();
    // This is reached only after mainLoop() sees stopRequested_, which stopEngine() sets.
    ended = true;
}

// connected is false during the attempt and true only after a success. The cached server details
// are refreshed only on success, so after a failed attempt the window still reads the previous
// login's values.
bool SessionEngine::login() {
    connected = false;
    bool ok = false;
    if (overSftp_) {
        ok = sftp_.open(host_, report_, SftpConnection::Questions::Ask);
        // For SFTP the login counters on the host record are updated here. For FTP this is left to
        // control_.login().
        host_.update([ok](ThostInfo& h) { ++(ok ? h.successfulLogins : h.failedLogins); });
    } else {
        ok = control_.login(host_, report_, quitRequested);
    }
    connected = ok;
    if (!ok)
        return false;
    {
        std::lock_guard guard(stateLock_);
        systemType_ = overSftp_ ? "SFTP" : control_.systemType();
        caps_ = overSftp_ ? ServerCapabilities{} : control_.features().server();
        sshDescription_ = overSftp_ ? sftp_.description() : std::string();
    }
    // For SFTP resumeSupported() is always true. For FTP it asks control_, so it is read only
    // after the login has finished.
    batch_.setResumeSupported(resumeSupported());
    report_.post(ev::PlaySound{7});
    return true;
}

void SessionEngine::afterLogin() {
    report_.status("Login completed.", "", "|");
    report_.message("Login completed.", PaneColor::Black);
    report_.post(ev::LoginCompleted{});
}

bool SessionEngine::startUp() {
    stopRequested_ = false;
    report_.status("Loading modules...", "", "");
    connected = false;
    // The status callback is set before the first login, so the resolving and connecting states
    // reach csockOnStatus().
    control_.setStatusCallback(
        [this](Status status, const std::string& text) { csockOnStatus(status, text); });
    folder_.loadKnown(host_.get().host);
    // On failure the command slot stays busy. run() then sets ended, and the window never hands
    // this engine a command.
    if (!login())
        return false;
    afterLogin();
    keepAlive_.load();
    // Resetting the tick makes the first keep-alive wait a full interval after the login.
    lastActivityTick_ = nowMs();
    {
        HiddenItems hidden;
        if (hidden.load(host_.get().host) > 0)
            report_.message("Hidden files and folders loaded.", PaneColor::Black);
        setHiddenItems(std::move(hidden));
    }
    try {
        navigation().goToStartFolder(host_.get().initialDir);
    } catch (const SocketError& e) {
        // Logged in already: a connection lost now is the session's usual lost connection,
        // not a failed login that ends the engine.
        onSocketError(e, cmd::ChangeDir{host_.get().initialDir});
    }
    editing_.started();
    batch_.readAutoresume();
    cancel_.reset();
    report_.catchUp();
    // Clearing busy comes last. The window can hand over a command only once the start folder,
    // edited files and autoresume are ready.
    command.setBusy(false);
    return true;
}

void SessionEngine::mainLoop() {
    while (!stopRequested_) {
        if (quitRequested) {
            stopEngine();
            break;
        }
        // Example: with a 30 s interval and the last activity at 1,000,000 ms, a KeepAlive is
        // placed on the first idle turn after 1,030,000 ms. placeIfEmpty() leaves a command the
        // window placed meanwhile untouched.
        if (command.empty() && keepAlive_.intervalSeconds() > 0 &&
            nowMs() > lastActivityTick_ + keepAlive_.intervalSeconds() * 1000)
            command.placeIfEmpty(cmd::KeepAlive{});
        // Hand-overs are checked on every turn, not only when polling, so a program's exit time is
        // known to within about one 100 ms wait.
        editing_.noticeHandOvers();
        if (command.empty() && editing_.pollDue(nowMs()))
            command.placeIfEmpty(cmd::PollEdits{});
        // The wait is bounded, so while idle the quit flag, keep-alive and edit poll are checked
        // about ten times a second.
        auto taken = command.take(std::chrono::milliseconds(100));
        if (!taken)
            continue;
        // Each command starts with a fresh reply timeout.
        control_.refreshReplyTimeout();
        try {
            dispatch(*taken);
            // An SSH connection that broke shows in no exception: its calls just fail.
            if (overSftp_ && connected && !sftp_.connected())
                onConnectionLost("the SSH connection ended", *taken);
        } catch (const SocketError& e) {
            // A socket error here means the connection dropped during a logged-in command. It
            // takes the reconnect path, not the engine-ending path in run().
            onSocketError(e, *taken);
        } catch (const std::exception& e) {
            // Whatever went wrong, the session goes on: the command ends with a red line.
            debugTrace(std::string("Internal error in ") + commandName(*taken) + ": " + e.what());
            report_.message(std::string("Internal error: ") + e.what(), PaneColor::Red);
        }
        // The cancel is cleared after each command, so a Stop meant for this command does not
        // cancel the next.
        cancel_.reset();
        // The watch over edited files says nothing to the server unless a copy changed.
        if (!std::holds_alternative<cmd::PollEdits>(*taken))
            lastActivityTick_ = nowMs();
        // Whoever waits for the engine to be idle then finds the window up to date.
        report_.catchUp();
        // finish() comes after catchUp(), so anyone waiting for the engine to go idle sees an
        // up-to-date window.
        command.finish();
    }
}

// The checks run top to bottom at compile time. The requires test sends every type that
// RemoteChanges accepts there before falling back to handle(), and a type matched by neither fails
// to compile.
void SessionEngine::dispatch(const SessionCommand& taken) {
    std::visit(
        [this](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, cmd::Reload>)
                navigation().reloadDir();
            else if constexpr (std::is_same_v<T, cmd::ChangeDir>)
                navigation().changeDir(c.path);
            else if constexpr (std::is_same_v<T, cmd::Up>)
                navigation().cdup();
            else if constexpr (std::is_same_v<T, cmd::Idle>)
                return;
            else if constexpr (std::is_same_v<T, cmd::Unknown>)
                report_.message("Internal error: Unknown command: " + c.code, PaneColor::Red);
            else if constexpr (std::is_same_v<T, cmd::Download> ||
                               std::is_same_v<T, cmd::DownloadThreaded>)
                transfers_.download(c);
            else if constexpr (std::is_same_v<T, cmd::Upload> ||
                               std::is_same_v<T, cmd::UploadThreaded>)
                transfers_.upload(c);
            else if constexpr (std::is_same_v<T, cmd::CutPaste>)
                transfers_.cutPaste(c);
            else if constexpr (std::is_same_v<T, cmd::Edit>)
                editing_.open(c);
            else if constexpr (std::is_same_v<T, cmd::PollEdits>)
                editing_.poll();
            else if constexpr (std::is_same_v<T, cmd::Properties>)
                showProperties(parts_, c);
            else if constexpr (std::is_same_v<T, cmd::SyncCompare>)
                sync_.compare(c);
            else if constexpr (std::is_same_v<T, cmd::SyncRun>)
                sync_.run(c);
            else if constexpr (std::is_same_v<T, cmd::Search>)
                search_.run();
            else if constexpr (std::is_same_v<T, cmd::FxpMaster>)
                overSftp_ ? refuseServerToServer() : fxpMaster_.run(c);
            else if constexpr (std::is_same_v<T, cmd::FxpSlave>)
                overSftp_ ? refuseServerToServer() : fxpSlave_.run();
            else if constexpr (requires { changes_.handle(c); })
                changes_.handle(c);
            else
                handle(c);
        },
        taken);
}

// The window offers no server-to-server copy for an SFTP session; a partner that asks anyway
// hears why nothing happens.
void SessionEngine::refuseServerToServer() {
    // Printed in red, like other refusals in the session pane.
    report_.message("Server-to-server copy works between two FTP servers only; this session "
                    "uses SFTP.",
                    PaneColor::Red);
}

void SessionEngine::setSearchCriteria(SearchCriteria criteria) {
    // This is called on the window thread before the Search command is placed. RemoteSearch reads
    // the stored criteria when run() starts.
    search_.setCriteria(std::move(criteria));
}

// ---------------------------------------------------------------------------------------------
// Commands

void SessionEngine::handle(const cmd::KeepAlive&) {
    debugTrace("noop");
    // An empty line means no keep-alive command is configured. When disconnected, the line is
    // dropped unsent, yet the loop still counts this turn as activity.
    const std::string line = keepAlive_.next();
    if (line.empty()) {
        debugTrace("The keep-alive list is empty; nothing sent");
        return;
    }
    if (!connected)
        return;
    ctx_.fs.keepAlive(ctx_, line);
}

// ---------------------------------------------------------------------------------------------
// Reconnecting and stopping

void SessionEngine::clearWindowState() {
    // An empty listing is published, and the delete, transfer, help and properties windows are
    // told to close, so nothing stays on screen from the dropped session.
    folder_.publish(std::make_shared<const Listing>(), report_);
    report_.post(ev::DeleteWindow{false});
    report_.post(ev::TransferWindow{false});
    report_.post(ev::ServerHelpWindow{false});
    report_.post(ev::PropertiesClosed{});
}

void SessionEngine::handle(const cmd::Reconnect&) {
    debugTrace("reconnectSession");
    clearWindowState();
    loginAgain();
}

void SessionEngine::loginAgain() {
    // Exceptions other than SocketError are not caught here and travel on to the caller.
    try {
        if (!login()) {
            // Nothing is logged in: say so instead of going on as if it were, and stay idle so
            // that Reconnect can be tried again.
            report_.message("Reconnect failed.", PaneColor::Red);
            return;
        }
        afterLogin();
        editing_.retryNow();
        navigation().goToStartFolder(host_.get().initialDir);
    } catch (const SocketError& e) {
        debugTrace(std::string("Reconnect lost the connection: ") + e.what());
        // Only the FTP control connection is closed here, and connected is cleared.
        control_.close();
        connected = false;
        report_.message("Connection reset by peer.", PaneColor::Red);
        report_.status("Disconnected.", "", "");
    }
    // These two run whether the new login succeeded, failed or lost its connection.
    editing_.afterReconnect();
    cancel_.reset();
}

void SessionEngine::onSocketError(const std::exception& e, const SessionCommand& taken) {
    onConnectionLost(e.what(), taken);
}

void SessionEngine::onConnectionLost(const std::string& why, const SessionCommand& taken) {
    report_.message("Connection reset by peer.", PaneColor::Red);
    debugTrace("Connection reset by peer.");
    debugTrace("Connection reset by peer error message: " + why);
    debugTrace(std::string("Connection reset by peer last command: ") + commandName(taken));
    connected = false;
    control_.close();
    sftp_.close();
    clearWindowState();
    // The box is raised before the new login. When quitting, the engine stops there and the loop's
    // next turn calls stopEngine().
    report_.errorBox("Connection reset by peer. Press OK to reconnect.");
    if (quitRequested)
        return;
    loginAgain();
}

// Says goodbye when logged in and closes the control connection. A server that is gone by then
// changes nothing: the connection ends either way.
void SessionEngine::quitAndClose() {
    // SFTP has no goodbye command, so its connection is just closed.
    if (overSftp_) {
        connected = false;
        sftp_.close();
        return;
    }
    // QUIT is sent only on an open, logged-in control connection. A socket error during it is
    // traced, and the connection is closed regardless.
    if (connected && control_.isOpen()) {
        try {
            ftp_.exchange("QUIT");
        } catch (const SocketError& e) {
            debugTrace(std::string("QUIT: ") + e.what());
        }
    }
    connected = false;
    control_.close();
}

void SessionEngine::handle(const cmd::Disconnect&) {
    debugTrace("disconnectSession");
    quitAndClose();
    report_.status("Disconnected.", "", "");
}

void SessionEngine::stopEngine() {
    debugTrace("stopEngine");
    stopRequested_ = true;
    // Edited files get their last uploads while the connection is still open, before
    // quitAndClose() ends it.
    editing_.finish();
    quitAndClose();
    transfers_.stopPool();
    // EngineEnded is posted only after the connection is closed and the transfer pool is stopped.
    report_.post(ev::EngineEnded{});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace tandrel
