/*
 * Runs one FTP session on its own worker thread. start launches run, which builds the control
 * socket and logs in through startUp and connectAndLogin; mainLoop then takes commands from the
 * command slot and dispatches them one at a time. Replies are read line by line into reply_ until
 * a final "nnn " line. The engine talks to the window only through WindowPort messages. Values the
 * window reads from its own thread sit under stateLock_, while flags such as quitRequested,
 * connected and cancelRequested are atomics shared with it.
 */
#include "core/engine/TFTPThread.h"

#include "platform/net/TcpClient.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;
using platform::net::Status;

namespace {

// Monotonic milliseconds for the retry pauses and the keep-alive idle timer, so a change of the
// wall clock cannot shorten or stretch them.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A string shorter than the prefix compares unequal, so this yields false rather than throwing.
bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TFTPThread::TFTPThread(WindowPort& window, HostRecord& host) : window_(window), host_(host) {}

// Setting quitRequested makes mainLoop run stopEngine and return, and makes the retry pauses stop
// early, so the join here does not wait on an idle loop.
TFTPThread::~TFTPThread() {
    if (thread_.joinable()) {
        quitRequested = true;
        thread_.join();
    }
}

void TFTPThread::start() {
    // Busy from the start: the window must not hand over a command before the login is done.
    command.setBusy(true);
    // The lambda captures this, so the object must outlive the thread; the destructor or join
    // waits for it.
    thread_ = std::thread([this] { run(); });
}

void TFTPThread::join() {
    if (thread_.joinable())
        thread_.join();
}

// Getters copy under stateLock_ because the engine thread writes these values while the window
// reads them.
std::string TFTPThread::currentPath() const {
    std::lock_guard guard(stateLock_);
    return currentPath_;
}

std::string TFTPThread::systemType() const {
    std::lock_guard guard(stateLock_);
    return systemType_;
}

StatusPanels TFTPThread::statusPanelText() const {
    std::lock_guard guard(stateLock_);
    return statusPanelText_;
}

std::vector<std::string> TFTPThread::knownRemotePaths() const {
    std::lock_guard guard(stateLock_);
    // known_ stays null until startUp has loaded it, so an earlier call gets an empty list.
    return known_ ? known_->list() : std::vector<std::string>{};
}

// ---------------------------------------------------------------------------------------------
// Reporting

void TFTPThread::sendMess(const std::string& text, PaneColor color) {
    // The trace records every message; quietMessages_ only keeps it out of the pane.
    debugTrace("sendMess: " + text, {}, Trace::timestamp() + " " + text);
    if (quietMessages_)
        return;
    window_.send({MsgUpdateFTPMessages, 0, 0, FtpMessage{text, color}, nullptr});
}

// Colours a reply by its first three characters. For "226 Transfer complete", 226 gives Green; for
// "550 No such file", 550 gives Red; for "123 x", the default gives Fuchsia. If those characters
// are not all digits, an empty or blank start gives Green and anything else gives Fuchsia.
PaneColor TFTPThread::getColor(const std::string& line) {
    std::string code = line.substr(0, 3);
    bool digits = code.size() == 3;
    for (char c : code)
        digits = digits && c >= '0' && c <= '9';
    if (!digits)
        return trimmedText(code).empty() ? PaneColor::Green : PaneColor::Fuchsia;
    // Cannot throw, because all three characters were checked as digits above.
    int n = std::stoi(code);
    switch (n) {
    case 125:
    case 150:
    case 200:
    case 211:
    case 215:
    case 220:
    case 221:
    case 226:
    case 227:
    case 230:
    case 250:
    case 257:
    case 331:
    case 350:
        return PaneColor::Green;
    case 202:
    case 421:
    case 425:
    case 426:
    case 450:
    case 500:
    case 501:
    case 502:
    case 503:
    case 504:
    case 530:
    case 550:
    case 553:
        return PaneColor::Red;
    default:
        return PaneColor::Fuchsia;
    }
}

void TFTPThread::sendMessByCode(const std::string& line) {
    sendMess(line, getColor(line));
}

void TFTPThread::showResponseBuffer() {
    // A copy: a handler of the pane line must not see the buffer change under it.
    const auto lines = reply_;
    for (const auto& line : lines)
        sendMessByCode(line);
}

// An argument of "|" keeps that panel as it is. For example, ("Login failed.", "", "|") sets panel
// 0, clears panel 1 and keeps panel 2, which still holds the host name. The copy taken under the
// lock sends the window one consistent set of panels.
void TFTPThread::sendStatusText(const std::string& p0, const std::string& p1,
                                const std::string& p2) {
    debugTrace("sendStatusText: " + p0 + "<>" + p1 + "<>" + p2);
    if (quietMessages_)
        return;
    StatusPanels panels;
    {
        std::lock_guard guard(stateLock_);
        const std::string* args[3] = {&p0, &p1, &p2};
        for (int i = 0; i < 3; ++i)
            if (*args[i] != "|")
                statusPanelText_[static_cast<size_t>(i)] = *args[i];
        panels = statusPanelText_;
    }
    window_.send({MsgStatusText, 0, 0, panels, nullptr});
}

void TFTPThread::showErrorAndWait(const std::string& text) {
    debugTrace("showErrorAndWait: " + text);
    // Sent with ask, whose answer is awaited as in inputPasswordBox, so the engine does not go on
    // until the window has dealt with the box.
    window_.ask({MsgSendErrorMessage, 0, 0, ErrorBox{text}, nullptr});
}

// Called by the socket's status callback; it keeps connected in step with resolving, connecting
// and connected. The disconnect states leave connected as it is, so the callers that close the
// socket clear it themselves.
void TFTPThread::csockOnStatus(Status status, const std::string& text) {
    switch (status) {
    case Status::hsResolving:
        sendMess("Resolving " + hostForDisplay() + "...", PaneColor::Black);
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
        sendMess("what?", PaneColor::Red);
    }
}

std::string TFTPThread::hostForDisplay() const {
    return host_.get().host;
}

// ---------------------------------------------------------------------------------------------
// Control connection

int TFTPThread::replyTimeoutMs() const {
    return replyTimeoutMs_;
}

// A silent server must not freeze the engine for ever: every reply read is bounded by the
// connection time-out setting, read at each login and at the start of each command (reading
// the settings for every reply would cost a small transfer more than its data).
void TFTPThread::refreshReplyTimeout() {
    // Sixty seconds when the setting is missing or the registry read fails; a zero or negative
    // setting also falls back to 60. A setting of 15 gives 15000 ms.
    std::int32_t seconds = 60;
    try {
        platform::Registry reg;
        if (reg.valueExists(kRootKey, "connection_timeout"))
            seconds = reg.readInt(kRootKey, "connection_timeout");
    } catch (const platform::RegistryError&) {
    }
    replyTimeoutMs_ = (seconds <= 0 ? 60 : seconds) * 1000;
}

// Reads lines until one has three digits followed by a space, or until a line is empty. So
// "230-Welcome" goes on to the next line and "230 OK" ends the reply. A negative timeoutMs uses
// the connection time-out. The reply is cleared first, so replyCode only ever sees this reply.
bool TFTPThread::receiveMessageWithoutSend(int timeoutMs) {
    debugTrace("receiveMessageWithoutSend");
    reply_.clear();
    const bool bounded = timeoutMs >= 0;
    const int wait = bounded ? timeoutMs : replyTimeoutMs();
    for (;;) {
        std::string line;
        try {
            line = csock_->readLine(wait);
        } catch (const SocketError& e) {
            // A time-out the caller asked for ends the reply; any other failure, and a time-out
            // on a read that would otherwise wait for ever, is a lost connection.
            if (!bounded || e.kind() != SocketErrorKind::TimedOut)
                throw;
        }
        // A bounded read that timed out leaves line empty, so an empty entry is pushed, the loop
        // ends and the function returns false.
        reply_.push_back(trimmedText(line));
        if (reply_.back().empty())
            break;
        // The test is on the raw line, before trimming.
        if (line.size() >= 4 && line[3] == ' ' &&
            std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) &&
            std::isdigit(static_cast<unsigned char>(line[2])))
            break;
    }
    // No pause after a reply: it would cost every small file of a transfer three of them.
    return !reply_.back().empty();
}

bool TFTPThread::csockSendCommand(const std::string& line) {
    // Clearing reply_ leaves replyCode empty, so a caller that checks the code treats the refused
    // command as unanswered.
    if (line.find_first_of("\r\n") != std::string::npos) {
        // A line break would let a name or a typed text inject further commands.
        debugTrace("csockSendCommand refused a line break");
        sendMess("Refused to send a command containing a line break.", PaneColor::Red);
        reply_.clear();
        return false;
    }
    debugTrace(startsWith(line, "PASS") ? "csockSendCommand: PASS <MASKED PASSWORD>"
                                        : "csockSendCommand: " + line);
    // Every command waits for its full reply before returning, which keeps commands and replies
    // paired one to one.
    csock_->writeLine(line);
    return receiveMessageWithoutSend(-1);
}

bool TFTPThread::inputPasswordBox(const std::string& user, std::string& password) {
    debugTrace("inputPasswordBox");
    window_.post({MsgPlaySound, 5, 0, {}, nullptr});
    std::any answer = window_.ask({MsgGetPasswordBox, 0, 0, PasswordQuestion{user}, nullptr});
    const auto* a = std::any_cast<PasswordAnswer>(&answer);
    // A missing or wrongly typed answer counts as a cancel.
    if (!a || !a->ok)
        return false;
    password = a->password;
    return true;
}

// Opens a fresh control connection, then tries up to the configured number of connection attempts.
// Each attempt needs a 220 greeting. It then logs in with USER/PASS, sets binary mode, records the
// system type and probes resume support. Every failed attempt or login adds to failedLogins and
// the host record is saved. The result is true only when a 230 reply was received.
bool TFTPThread::connectAndLogin() {
    debugTrace("connectAndLogin");
    saveHostInfoToReg(host_.get());
    if (csock_->isConnected())
        csock_->close();
    connected = false;
    refreshReplyTimeout();
    const std::int32_t attempts = std::max<std::int32_t>(1, getConnectionAttempts());
    const std::int32_t retry = std::max<std::int32_t>(0, getRetryTimeout());
    const int timeout = replyTimeoutMs();
    // The greeting is waited for in 5-second reads, as many as fit in the connection time-out.
    const int greetingReads = std::max(1, timeout / 5000);
    const ThostInfo start = host_.get();
    const std::string host = start.host;

    bool open = false;
    // Stops at once when the window asks to quit.
    for (std::int32_t a = 1; a <= attempts && !quitRequested; ++a) {
        sendStatusText("Connecting...", "", host);
        sendMess("Connection attempt " + std::to_string(a) + " of " + std::to_string(attempts) +
                     " to " + host + "...",
                 PaneColor::Black);
        try {
            csock_->connect(host, static_cast<std::uint16_t>(host_.get().port), timeout);
        } catch (const SocketError& e) {
            debugTrace(std::string("connect failed: ") + e.what());
        }
        if (csock_->isConnected()) {
            sendStatusText("Connected, logging in...", "", host);
            const std::string peer = csock_->peerAddress();
            sendMess("Connected to " + peer + ". Receiveing greeting message...", PaneColor::Black);
            peerIsLoopback_ = peer == "127.0.0.1";
            bool got = receiveMessageWithoutSend(5000);
            for (int reads = 1; !got && reads < greetingReads && !quitRequested; ++reads) {
                sendMess("Retreival of greeting message timed out. Retrying...", PaneColor::Red);
                got = receiveMessageWithoutSend(5000);
            }
            showResponseBuffer();
            // A missing reply or any first line other than 220 closes the socket, so the attempt
            // counts as failed below.
            if (!startsWith(reply_.empty() ? "" : reply_[0], "220")) {
                connected = false;
                csock_->close();
            }
        }
        open = csock_->isConnected();
        if (open)
            break;
        sendStatusText("Disconnected.", "", "");
        sendMess("Connection failed.", PaneColor::Red);
        host_.update([](ThostInfo& h) { ++h.failedLogins; });
        if (a != attempts) {
            sendStatusText("Waiting...", "", host);
            sendMess("Waiting " + std::to_string(retry) + " seconds to try again...",
                     PaneColor::Black);
            // In small steps, so that closing the window during the pause is not held up.
            for (std::int64_t end = nowMs() + retry * 1000LL; nowMs() < end && !quitRequested;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!open) {
        sendStatusText("Disconnected.", "", "");
        saveHostInfoToReg(host_.get());
        return false;
    }

    // With logins = 3, the first two refusals wait delay seconds and retry; the third closes the
    // connection and returns false.
    const std::int32_t logins = std::max<std::int32_t>(1, getLoginAttempts());
    const std::int32_t delay = std::max<std::int32_t>(0, getLoginRetryDelay());
    std::int32_t failed = 0;
    for (;;) {
        sendMess("Login attempt " + std::to_string(failed + 1) + " of " + std::to_string(logins) +
                     "...",
                 PaneColor::Black);
        const std::string user = host_.get().username;
        sendMess("USER " + user, PaneColor::Blue);
        csockSendCommand("USER " + user);
        showResponseBuffer();
        // PASS is sent only when the server asks for it with 331; a 230 straight after USER skips
        // it.
        if (replyCode() == "331") {
            std::string password = host_.get().password;
            // An empty saved password is asked for in a box; a cancel ends the login without using
            // up the remaining attempts.
            if (password.empty()) {
                if (!inputPasswordBox(user, password)) {
                    host_.update([](ThostInfo& h) { ++h.failedLogins; });
                    sendMess("Login aborted.", PaneColor::Red);
                    sendStatusText("Disconnected.", "", "");
                    saveHostInfoToReg(host_.get());
                    if (csock_->isConnected())
                        csock_->close();
                    connected = false;
                    return false;
                }
                // The typed password stays for the rest of the session (and is saved when the
                // user keeps passwords).
                host_.update([&](ThostInfo& h) { h.password = password; });
            }
            sendMess("PASS *******", PaneColor::Blue);
            csockSendCommand("PASS " + password);
            showResponseBuffer();
        }
        // After a 331 this is the code of the PASS reply; otherwise it is still the USER reply.
        const std::string code = replyCode();
        if (code == "230")
            break;
        if (code == "530" || code == "421") {
            sendStatusText("Login failed.", "", "|");
            sendMess("Login failed.", PaneColor::Red);
            host_.update([](ThostInfo& h) { ++h.failedLogins; });
            saveHostInfoToReg(host_.get());
        }
        // Any other reply (an account request, an unknown code) also uses up an attempt, so
        // the loop always ends.
        ++failed;
        if (failed >= logins || quitRequested) {
            sendStatusText("Disconnected.", "", "");
            saveHostInfoToReg(host_.get());
            if (csock_->isConnected())
                csock_->close();
            connected = false;
            return false;
        }
        if (code == "530" || code == "421") {
            sendMess("Waiting " + std::to_string(delay) + " seconds to try again...",
                     PaneColor::Black);
            for (std::int64_t end = nowMs() + delay * 1000LL; nowMs() < end && !quitRequested;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    sendStatusText("Connected.", "", "|");
    sendMess("TYPE I", PaneColor::Blue);
    csockSendCommand("TYPE I");
    showResponseBuffer();
    sendMess("SYST", PaneColor::Blue);
    csockSendCommand("SYST");
    showResponseBuffer();
    {
        std::lock_guard guard(stateLock_);
        // For "215 UNIX Type: L8" this keeps " UNIX Type: L8", including the leading space that
        // substr(3) leaves.
        systemType_ = reply_.empty() || reply_[0].size() < 3 ? std::string() : reply_[0].substr(3);
    }
    // Resume counts as supported only when both REST 1 and REST 0 get 350. The REST 0 also leaves
    // the restart offset at zero for the next transfer.
    sendMess("REST 1", PaneColor::Blue);
    csockSendCommand("REST 1");
    showResponseBuffer();
    bool resume = replyCode() == "350";
    if (resume) {
        sendMess("REST 0", PaneColor::Blue);
        csockSendCommand("REST 0");
        showResponseBuffer();
        resume = replyCode() == "350";
    }
    if (!resume)
        sendMess("Server does not support resume. Disabling feature.", PaneColor::Black);
    resumeSupported_ = resume;
    host_.update([](ThostInfo& h) { ++h.successfulLogins; });
    saveHostInfoToReg(host_.get());
    connected = true;
    window_.post({MsgPlaySound, 7, 0, {}, nullptr});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life of the thread

void TFTPThread::run() {
    // One step below normal, so a busy session never makes the window sluggish.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                getpriority(PRIO_PROCESS, 0) + 1);
    // startUp runs inside the try, so a socket error or any other exception during the first login
    // ends the thread with a message instead of escaping it.
    bool started = false;
    try {
        started = startUp();
    } catch (const SocketError& e) {
        debugTrace(std::string("Login failed with a socket error: ") + e.what());
        sendMess(std::string("Connection lost: ") + e.what(), PaneColor::Red);
        sendStatusText("Disconnected.", "", "");
    } catch (const std::exception& e) {
        sendMess(std::string("Internal error: ") + e.what(), PaneColor::Red);
        sendStatusText("Disconnected.", "", "");
    }
    if (!started) {
        // The window sees `ended` and stops waiting for this engine; Reconnect makes a new one.
        connected = false;
        if (csock_)
            csock_->close();
        ended = true;
        debugTrace("Engine ended: the first login failed");
        return;
    }
    // ended is set after mainLoop too, so the window learns that no command will be taken any
    // more.
    mainLoop();
    ended = true;
}

// The order matters. csock_ and its status callback must exist before connectAndLogin uses them,
// and command.setBusy(false) comes last. Until then the window cannot hand over a command while
// the keep-alive list, hidden items, start folder and autoresume setting are still being set.
bool TFTPThread::startUp() {
    stopRequested_ = false;
    sendStatusText("Loading modules...", "", "");
    connected = false;
    csock_ = std::make_unique<platform::net::TcpClient>();
    csock_->setStatusCallback(
        [this](Status status, const std::string& text) { csockOnStatus(status, text); });
    {
        // Loaded outside the lock and swapped in under it, so a window call to knownRemotePaths
        // never waits on the registry.
        auto known = std::make_unique<KnownPaths>(host_.get().host);
        known->loadFromReg();
        std::lock_guard guard(stateLock_);
        known_ = std::move(known);
    }
    if (!connectAndLogin())
        return false;
    sendStatusText("Login completed.", "", "|");
    sendMess("Login completed.", PaneColor::Black);
    window_.post({MsgLoginCompleted, 0, 0, {}, nullptr});
    keepAlive_.load();
    lastActivityTick_ = nowMs();
    {
        HiddenItems hidden;
        if (hidden.load(host_.get().host) > 0)
            sendMess("Hidden files and folders loaded.", PaneColor::Black);
        setHiddenItems(std::move(hidden));
    }
    goToStartFolder();
    editPollActive = false;
    readAutoresume();
    cancelRequested = false;
    command.setBusy(false);
    return true;
}

void TFTPThread::mainLoop() {
    // Each pass checks for quit first, then the keep-alive. The 100 ms wait in take means a quit
    // request is noticed within about a tenth of a second even when the loop is idle.
    while (!stopRequested_) {
        if (quitRequested) {
            stopEngine();
            break;
        }
        // With an interval of 30 s, NOOP is queued once 30000 ms have passed since the last
        // command ended and the slot is empty. placeIfEmpty leaves alone a command the window
        // placed in the meantime.
        if (command.peek().empty() && keepAlive_.intervalSeconds() > 0 &&
            nowMs() > lastActivityTick_ + keepAlive_.intervalSeconds() * 1000)
            command.placeIfEmpty("NOOP");
        auto full = command.take(std::chrono::milliseconds(100));
        if (!full)
            continue;
        // The code is the first four characters, including the space of "CWD ", and the rest is
        // the trimmed argument. "CWD /pub" gives "CWD " and "/pub".
        const std::string code = full->substr(0, 4);
        const std::string arg = full->size() > 4 ? trimmedText(full->substr(4)) : std::string();
        refreshReplyTimeout();
        try {
            dispatch(code, arg);
        } catch (const SocketError& e) {
            onSocketError(e, code, arg);
        } catch (const std::exception& e) {
            // Whatever went wrong, the session goes on: the command ends with a red line.
            debugTrace(std::string("Internal error in ") + code + ": " + e.what());
            sendMess(std::string("Internal error: ") + e.what(), PaneColor::Red);
        }
        // Reset before finish, so the next command starts uncancelled with a fresh idle timer;
        // finish then frees the slot for the window.
        cancelRequested = false;
        lastActivityTick_ = nowMs();
        command.finish();
    }
}

// The code selects one engine operation. ABOR is taken and does nothing here, and any unknown code
// ends the command with a red line.
void TFTPThread::dispatch(const std::string& code, const std::string& arg) {
    (void)arg;
    if (code == "NOOP")
        keepAliveNow();
    else if (code == "RELO")
        reloadDir();
    else if (code == "CWD ")
        changeDir(arg);
    else if (code == "CDUP")
        cdup();
    else if (code == "VDOW")
        downloadFiles(arg, true);
    else if (code == "VUPL")
        uploadFiles(arg, true, false);
    else if (code == "HUPL")
        uploadFiles(arg, false, false);
    else if (code == "CUTP")
        cutPaste(arg);
    else if (code == "RECO")
        reconnectSession();
    else if (code == "DISC")
        disconnectSession();
    else if (code == "ABOR")
        return;
    else
        sendMess("Internal error: Unknown command: " + code, PaneColor::Red);
}

void TFTPThread::keepAliveNow() {
    debugTrace("noop");
    // Asked for even while disconnected; nothing is sent unless the list gives a line and the
    // session is connected.
    const std::string line = keepAlive_.next();
    if (line.empty()) {
        debugTrace("The keep-alive list is empty; nothing sent");
        return;
    }
    if (!connected)
        return;
    sendMess("NOOP: " + line, PaneColor::Blue);
    csockSendCommand(line);
    showResponseBuffer();
}

// Lifts the quiet flags, shows an empty listing and posts a visibility message for each of the
// five dialogs.
void TFTPThread::clearWindowState() {
    quietMessages_ = false;
    quietListing_ = false;
    publishListing(std::make_shared<const Listing>());
    for (int n : {MsgDeleteWindowVisibility, MsgCopyMoveWindowVisibility, MsgServerHelpVisibility,
                  MsgSinglePropertiesVisibility, MsgMultiPropertiesVisibility})
        window_.post({n, 0, 0, {}, nullptr});
}

void TFTPThread::reconnectSession() {
    debugTrace("reconnectSession");
    clearWindowState();
    loginAgain();
}

// Socket errors are caught here because this also runs from onSocketError, inside mainLoop's catch
// clause, where nothing else would catch them. Either way the edit poll and the cancel flag are
// reset.
void TFTPThread::loginAgain() {
    try {
        if (!connectAndLogin()) {
            // Nothing is logged in: say so instead of going on as if it were, and stay idle so
            // that Reconnect can be tried again.
            sendMess("Reconnect failed.", PaneColor::Red);
            return;
        }
        sendStatusText("Login completed.", "", "|");
        sendMess("Login completed.", PaneColor::Black);
        window_.post({MsgLoginCompleted, 0, 0, {}, nullptr});
        goToStartFolder();
    } catch (const SocketError& e) {
        debugTrace(std::string("Reconnect lost the connection: ") + e.what());
        if (csock_->isConnected())
            csock_->close();
        connected = false;
        sendMess("Connection reset by peer.", PaneColor::Red);
        sendStatusText("Disconnected.", "", "");
    }
    editPollActive = false;
    cancelRequested = false;
}

// The socket is closed and the window cleared before the blocking error box. The quitRequested
// check after the box means that closing the window during the box does not start a new login.
void TFTPThread::onSocketError(const std::exception& e, const std::string& code,
                               const std::string& arg) {
    sendMess("Connection reset by peer.", PaneColor::Red);
    debugTrace("Connection reset by peer.");
    debugTrace(std::string("Connection reset by peer error message: ") + e.what());
    debugTrace("Connection reset by peer error ClassName: SocketError");
    debugTrace("Connection reset by peer last command: " + code);
    debugTrace("Connection reset by peer last data: " + arg);
    connected = false;
    if (csock_->isConnected())
        csock_->close();
    clearWindowState();
    showErrorAndWait("Connection reset by peer. Press OK to reconnect.");
    if (quitRequested)
        return;
    loginAgain();
}

// Says goodbye when logged in and closes the control connection. A server that is gone by then
// changes nothing: the connection ends either way.
void TFTPThread::quitAndClose() {
    // QUIT is sent only on a logged-in, open connection; close runs in every case.
    if (connected && csock_->isConnected()) {
        sendMess("QUIT", PaneColor::Blue);
        try {
            csockSendCommand("QUIT");
            showResponseBuffer();
        } catch (const SocketError& e) {
            debugTrace(std::string("QUIT: ") + e.what());
        }
    }
    connected = false;
    csock_->close();
}

// Only the connection ends. The loop keeps running, so a later RECO can log in again.
void TFTPThread::disconnectSession() {
    debugTrace("disconnectSession");
    quitAndClose();
    sendStatusText("Disconnected.", "", "");
}

// stopRequested_ ends mainLoop after this command, and MsgMainThreadQuit tells the window the
// engine is going.
void TFTPThread::stopEngine() {
    debugTrace("stopEngine");
    stopRequested_ = true;
    quitAndClose();
    window_.post({MsgMainThreadQuit, 0, 0, {}, nullptr});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace tandrel
