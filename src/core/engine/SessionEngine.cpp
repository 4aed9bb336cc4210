#include "core/engine/SessionEngine.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/threaded/ThreadedExpansion.h"
#include "shared/Settings.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;
using platform::net::Status;

namespace {
constexpr int kPoolQuitMs = 5000;
} // namespace

// The whole command vocabulary the engine knows today; any other code is reported.
const SessionEngine::Command SessionEngine::kCommands[] = {
    {"NOOP", &SessionEngine::keepAliveNow},     {"RELO", &SessionEngine::reload},
    {"CWD ", &SessionEngine::changeDir},        {"CDUP", &SessionEngine::cdup},
    {"VDOW", &SessionEngine::download},         {"VUPL", &SessionEngine::uploadVisible},
    {"HUPL", &SessionEngine::uploadHidden},     {"CUTP", &SessionEngine::cutPaste},
    {"RECO", &SessionEngine::reconnectSession}, {"DISC", &SessionEngine::disconnectSession},
    {"ABOR", &SessionEngine::nothing},          {"MKD ", &SessionEngine::makeFolder},
    {"REN ", &SessionEngine::renameItem},       {"DELE", &SessionEngine::deleteItems},
    {"-COP", &SessionEngine::copyOnServer},     {"-CUP", &SessionEngine::moveOnServer},
    {"CUST", &SessionEngine::customCommand},    {"HELP", &SessionEngine::serverHelp},
    {"DWTH", &SessionEngine::downloadThreaded}, {"UPTH", &SessionEngine::uploadThreaded},
    {"-EDT", &SessionEngine::editFile},         {"-SED", &SessionEngine::editFileInFolder},
    {"-POL", &SessionEngine::pollEditedFiles},  {"PROP", &SessionEngine::properties},
    {"-SYI", &SessionEngine::syncronizeInit},   {"SYNC", &SessionEngine::syncronizeFiles},
    {"SEAR", &SessionEngine::searchServer},     {"FXPM", &SessionEngine::fxpMaster},
    {"FXPS", &SessionEngine::fxpSlave},
};

SessionEngine::SessionEngine(WindowPort& window, HostRecord& host)
    : window_(window), host_(host), report_(window),
      // Quitting stops a running command the way the Stop button does.
      cancel_(cancelRequested,
              [this](const char* word) {
                  return command.holds(word) ||
                         (quitRequested && std::string_view(word) == "ABORT");
              }),
      ctx_{ftpFs_, report_, cancel_, host_}, ftp_{control_, report_, cancel_, host_},
      batch_(ctx_, folder_) {
    control_.setReporter(&report_);
    control_.setInterrupt([this] { return quitRequested.load() || command.holds("ABORT"); });
}

SessionEngine::~SessionEngine() {
    if (thread_.joinable()) {
        quitRequested = true;
        thread_.join();
    }
}

void SessionEngine::start() {
    // Busy from the start: the window must not hand over a command before the login is done.
    command.setBusy(true);
    thread_ = std::thread([this] { run(); });
}

void SessionEngine::join() {
    if (thread_.joinable())
        thread_.join();
}

std::string SessionEngine::systemType() const {
    std::lock_guard guard(stateLock_);
    return systemType_;
}

ServerCapabilities SessionEngine::capabilities() const {
    std::lock_guard guard(stateLock_);
    return caps_;
}

std::shared_ptr<TransferPool> SessionEngine::transferPool() const {
    std::lock_guard guard(stateLock_);
    return pool_;
}

void SessionEngine::setPoolRetries(const LoginRetries& retries) {
    std::lock_guard guard(stateLock_);
    poolRetries_ = retries;
}

// Made at the first threaded transfer, not at login: a session that never uses the pool
// starts no threads for it. It is kept across reconnects.
std::shared_ptr<TransferPool> SessionEngine::startPool() {
    std::lock_guard guard(stateLock_);
    if (!pool_) {
        int count = 4;
        try {
            count = getThreadCount();
        } catch (const std::exception& e) {
            debugTrace(std::string("ThreadCount unreadable: ") + e.what());
        }
        pool_ = std::make_shared<TransferPool>(host_.get(), window_, count, poolRetries_);
        pool_->start();
    }
    return pool_;
}

void SessionEngine::setHiddenItems(HiddenItems items) {
    std::lock_guard guard(hiddenLock_);
    hidden_ = std::move(items);
}

HiddenItems SessionEngine::hiddenItems() const {
    std::lock_guard guard(hiddenLock_);
    return hidden_;
}

Navigation SessionEngine::navigation(bool announce) {
    return Navigation{ctx_, folder_, announce};
}

void SessionEngine::csockOnStatus(Status status, const std::string& text) {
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
        control_.close();
        report_.catchUp();
        ended = true;
        debugTrace("Engine ended: the first login failed");
        return;
    }
    mainLoop();
    ended = true;
}

bool SessionEngine::login() {
    connected = false;
    const bool ok = control_.login(host_, report_, quitRequested);
    connected = ok;
    if (!ok)
        return false;
    {
        std::lock_guard guard(stateLock_);
        systemType_ = control_.systemType();
        caps_ = control_.capabilities();
    }
    batch_.setResumeSupported(control_.resumeSupported());
    report_.post({MsgPlaySound, 7, 0, {}, nullptr});
    return true;
}

void SessionEngine::afterLogin() {
    report_.status("Login completed.", "", "|");
    report_.message("Login completed.", PaneColor::Black);
    report_.post({MsgLoginCompleted, 0, 0, {}, nullptr});
}

bool SessionEngine::startUp() {
    stopRequested_ = false;
    report_.status("Loading modules...", "", "");
    connected = false;
    control_.setStatusCallback(
        [this](Status status, const std::string& text) { csockOnStatus(status, text); });
    folder_.loadKnown(host_.get().host);
    if (!login())
        return false;
    afterLogin();
    keepAlive_.load();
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
        onSocketError(e, "CWD", host_.get().initialDir);
    }
    editPollActive = false;
    readEditPollInterval();
    batch_.readAutoresume();
    cancel_.reset();
    report_.catchUp();
    command.setBusy(false);
    return true;
}

void SessionEngine::mainLoop() {
    while (!stopRequested_) {
        if (quitRequested) {
            stopEngine();
            break;
        }
        if (command.peek().empty() && keepAlive_.intervalSeconds() > 0 &&
            nowMs() > lastActivityTick_ + keepAlive_.intervalSeconds() * 1000)
            command.placeIfEmpty("NOOP");
        noticeHandOvers();
        if ((editPollActive || (edits_ && !edits_->empty())) && command.peek().empty() &&
            nowMs() > lastPollTick_ + editPollIntervalMs_)
            command.placeIfEmpty("-POL");
        auto full = command.take(std::chrono::milliseconds(100));
        if (!full)
            continue;
        const std::string code = full->substr(0, 4);
        const std::string arg = full->size() > 4 ? trimmedText(full->substr(4)) : std::string();
        control_.refreshReplyTimeout();
        try {
            dispatch(code, arg);
        } catch (const SocketError& e) {
            onSocketError(e, code, arg);
        } catch (const std::exception& e) {
            // Whatever went wrong, the session goes on: the command ends with a red line.
            debugTrace(std::string("Internal error in ") + code + ": " + e.what());
            report_.message(std::string("Internal error: ") + e.what(), PaneColor::Red);
        }
        cancel_.reset();
        // The watch over edited files says nothing to the server unless a copy changed.
        if (code != "-POL")
            lastActivityTick_ = nowMs();
        // Whoever waits for the engine to be idle then finds the window up to date.
        report_.catchUp();
        command.finish();
    }
}

void SessionEngine::dispatch(const std::string& code, const std::string& arg) {
    for (const auto& c : kCommands)
        if (code == c.code)
            return (this->*c.run)(arg);
    report_.message("Internal error: Unknown command: " + code, PaneColor::Red);
}

// ---------------------------------------------------------------------------------------------
// Commands

void SessionEngine::keepAliveNow(const std::string&) {
    debugTrace("noop");
    const std::string line = keepAlive_.next();
    if (line.empty()) {
        debugTrace("The keep-alive list is empty; nothing sent");
        return;
    }
    if (!connected)
        return;
    ctx_.fs.keepAlive(ctx_, line);
}

void SessionEngine::reload(const std::string&) {
    navigation().reloadDir();
}

void SessionEngine::changeDir(const std::string& path) {
    navigation().changeDir(path);
}

void SessionEngine::cdup(const std::string&) {
    navigation().cdup();
}

void SessionEngine::download(const std::string& arg) {
    batch_.setHidden(hiddenItems());
    batch_.download(arg, true);
}

void SessionEngine::uploadVisible(const std::string& arg) {
    batch_.upload(arg, true, false);
}

void SessionEngine::uploadHidden(const std::string& arg) {
    batch_.upload(arg, false, false);
}

void SessionEngine::cutPaste(const std::string& arg) {
    batch_.cutPaste(arg);
}

// The command returns once every file is queued: the pool moves them while the session goes on.
void SessionEngine::downloadThreaded(const std::string& arg) {
    std::vector<ThreadJob> jobs = expandThreadedDownload(ctx_, folder_, arg);
    if (!jobs.empty())
        startPool()->queueFiles(std::move(jobs));
}

void SessionEngine::uploadThreaded(const std::string& arg) {
    std::vector<ThreadJob> jobs = expandThreadedUpload(ctx_, folder_, arg);
    if (!jobs.empty())
        startPool()->queueFiles(std::move(jobs));
}

// ---------------------------------------------------------------------------------------------
// Reconnecting and stopping

void SessionEngine::clearWindowState() {
    folder_.publish(std::make_shared<const Listing>(), report_);
    for (int n : {MsgDeleteWindowVisibility, MsgCopyMoveWindowVisibility, MsgServerHelpVisibility,
                  MsgSinglePropertiesVisibility, MsgMultiPropertiesVisibility})
        report_.post({n, 0, 0, {}, nullptr});
}

void SessionEngine::reconnectSession(const std::string&) {
    debugTrace("reconnectSession");
    clearWindowState();
    loginAgain();
}

void SessionEngine::loginAgain() {
    try {
        if (!login()) {
            // Nothing is logged in: say so instead of going on as if it were, and stay idle so
            // that Reconnect can be tried again.
            report_.message("Reconnect failed.", PaneColor::Red);
            return;
        }
        afterLogin();
        retryEditedFilesNow();
        navigation().goToStartFolder(host_.get().initialDir);
    } catch (const SocketError& e) {
        debugTrace(std::string("Reconnect lost the connection: ") + e.what());
        control_.close();
        connected = false;
        report_.message("Connection reset by peer.", PaneColor::Red);
        report_.status("Disconnected.", "", "");
    }
    // Files still open in their programs stay watched: their next save must not be lost.
    editPollActive = edits_ && edits_->anyProgramRunning();
    readEditPollInterval();
    cancel_.reset();
}

void SessionEngine::onSocketError(const std::exception& e, const std::string& code,
                                  const std::string& arg) {
    report_.message("Connection reset by peer.", PaneColor::Red);
    debugTrace("Connection reset by peer.");
    debugTrace(std::string("Connection reset by peer error message: ") + e.what());
    debugTrace("Connection reset by peer error ClassName: SocketError");
    debugTrace("Connection reset by peer last command: " + code);
    debugTrace("Connection reset by peer last data: " + arg);
    connected = false;
    control_.close();
    clearWindowState();
    report_.errorBox("Connection reset by peer. Press OK to reconnect.");
    if (quitRequested)
        return;
    loginAgain();
}

// Says goodbye when logged in and closes the control connection. A server that is gone by then
// changes nothing: the connection ends either way.
void SessionEngine::quitAndClose() {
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

void SessionEngine::disconnectSession(const std::string&) {
    debugTrace("disconnectSession");
    quitAndClose();
    report_.status("Disconnected.", "", "");
}

void SessionEngine::stopEngine() {
    debugTrace("stopEngine");
    stopRequested_ = true;
    finishEditing();
    quitAndClose();
    // The window waits for the threaded transfers before it quits; whatever still runs here
    // gets a few seconds to end, then the process ends it.
    if (auto pool = transferPool(); pool && !pool->terminateAndWait(kPoolQuitMs))
        debugTrace("The transfer pool did not end in time");
    report_.post({MsgMainThreadQuit, 0, 0, {}, nullptr});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace tandrel
