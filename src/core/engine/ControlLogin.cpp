// The login of a control connection: connection attempts, the greeting, USER and PASS, and
// what the session needs to know about the server afterwards.

#include "core/engine/ControlLogin.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/ReplyReader.h"
#include "core/engine/Reporter.h"
#include "core/engine/ServerCertificate.h"
#include "platform/tls/TlsClient.h"
#include "shared/HostInfo.h"
#include "shared/Settings.h"
#include "shared/StartMarks.h"
#include "shared/Trace.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;

namespace {

constexpr int kGreetingReadMs = 5000;

// In small steps, so that closing the window during the pause is not held up.
void pause(std::chrono::milliseconds delay, const std::atomic<bool>& quit) {
    for (std::int64_t end = nowMs() + delay.count(); nowMs() < end && !quit;)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::int64_t>(50, end - nowMs())));
}

std::string waitingText(std::chrono::milliseconds delay) {
    return "Waiting " + std::to_string((delay.count() + 999) / 1000) + " seconds to try again...";
}

void countFailure(HostRecord& host) {
    host.update([](ThostInfo& h) { ++h.failedLogins; });
}

bool askPassword(Reporter& report, const std::string& user, std::string& password) {
    debugTrace("inputPasswordBox");
    report.post(ev::PlaySound{5});
    const std::optional<PasswordAnswer> a = report.ask(PasswordQuestion{user});
    if (!a || !a->ok)
        return false;
    password = a->password;
    return true;
}

Reply exchange(ControlConnection& c, Reporter& report, const std::string& line,
               const std::string& shown) {
    report.message(shown, PaneColor::Blue);
    Reply r = c.send(line);
    report.reply(r);
    return r;
}

// How long the rest of a broken reply may keep coming before the line is taken as quiet.
constexpr int kQuietAfterBrokenReplyMs = 500;

// Reads what is left of a reply that broke its bounds (no last line in time, an overlong line,
// too many lines), so the next command gets its own reply: lines are dropped until the reply's
// last line, or until the server is quiet for a moment. A server that is still sending when
// `totalMs` is spent is out of step for good.
void skipRestOfReply(ByteStream& stream, int totalMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    while (std::chrono::steady_clock::now() < end) {
        try {
            const std::string line =
                stream.readLine(kQuietAfterBrokenReplyMs, platform::net::kDefaultLineCap);
            if (ReplyReader::isLastLine(line))
                return;
        } catch (const SocketError& e) {
            if (e.kind() == SocketErrorKind::TimedOut)
                return;
            if (e.kind() != SocketErrorKind::LineTooLong)
                throw;
        }
    }
    throw SocketError(SocketErrorKind::TimedOut, "the server's reply did not end in time");
}

} // namespace

bool ControlConnection::login(HostRecord& host, Reporter& report, const std::atomic<bool>& quit,
                              LoginRecord record) {
    return ControlLogin(*this).run(host, report, quit, record);
}

bool ControlLogin::run(HostRecord& host, Reporter& report, const std::atomic<bool>& quit,
                       LoginRecord record) {
    debugTrace("connectAndLogin");
    const bool counted = record == LoginRecord::Counted;
    auto save = [&] {
        if (counted)
            saveHostRecord(host);
    };
    save();
    c_.close();
    c_.refreshReplyTimeout();
    if (!connectWithAttempts(host, report, quit, counted)) {
        report.status("Disconnected.", "", "");
        save();
        return false;
    }
    if (!startTls(host, report)) {
        report.status("Disconnected.", "", "");
        if (counted)
            countFailure(host);
        save();
        c_.close();
        return false;
    }
    if (!logIn(host, report, quit, counted)) {
        report.status("Disconnected.", "", "");
        save();
        c_.close();
        return false;
    }
    afterLogin(report);
    if (counted)
        host.update([](ThostInfo& h) { ++h.successfulLogins; });
    save();
    return true;
}

bool ControlLogin::connectWithAttempts(HostRecord& host, Reporter& report,
                                       const std::atomic<bool>& quit, bool counted) {
    const std::int32_t attempts = c_.fixedRetries_
                                      ? c_.fixedRetries_->connectAttempts
                                      : std::max<std::int32_t>(1, getConnectionAttempts());
    const std::chrono::milliseconds retry =
        c_.fixedRetries_ ? c_.fixedRetries_->connectDelay
                         : std::chrono::seconds(std::max<std::int32_t>(0, getRetryTimeout()));
    const int timeout = c_.replyTimeoutMs_;
    // The greeting is waited for in 5-second reads, as many as fit in the connection time-out.
    const int greetingReads = std::max(1, timeout / kGreetingReadMs);
    const ThostInfo start = host.get();
    const std::string name = start.host;

    for (std::int32_t a = 1; a <= attempts && !quit; ++a) {
        report.status("Connecting...", "", name);
        report.message("Connection attempt " + std::to_string(a) + " of " +
                           std::to_string(attempts) + " to " + name + "...",
                       PaneColor::Black);
        startMark("connect");
        try {
            c_.connect(name, static_cast<std::uint16_t>(start.port), timeout);
        } catch (const SocketError& e) {
            debugTrace(std::string("connect failed: ") + e.what());
        }
        if (c_.isOpen()) {
            report.status("Connected, logging in...", "", name);
            report.message("Connected to " + c_.peerAddress() + ". Receiveing greeting message...",
                           PaneColor::Black);
            try {
                Reply greeting = c_.readReply(kGreetingReadMs);
                for (int reads = 1; greeting.code == 0 && reads < greetingReads && !quit;
                     ++reads) {
                    report.message("Retreival of greeting message timed out. Retrying...",
                                   PaneColor::Red);
                    greeting = c_.readReply(kGreetingReadMs);
                }
                report.reply(greeting);
                startMark("greeting");
                if (greeting.first().compare(0, 3, "220") != 0)
                    c_.close();
            } catch (const SocketError& e) {
                // A greeting that never ends, or is too large, is a failed attempt like one
                // that never comes.
                debugTrace(std::string("greeting: ") + e.what());
                report.message(std::string("Greeting failed: ") + e.what(), PaneColor::Red);
                c_.close();
            }
        }
        if (c_.isOpen())
            return true;
        report.status("Disconnected.", "", "");
        report.message("Connection failed.", PaneColor::Red);
        if (counted)
            countFailure(host);
        if (a != attempts) {
            report.status("Waiting...", "", name);
            report.message(waitingText(retry), PaneColor::Black);
            pause(retry, quit);
        }
    }
    return false;
}

// AUTH TLS before USER, so that neither the name nor the password crosses in clear text. A
// server that does not know AUTH refuses it and, unless TLS is required, the login goes on
// as it always did; asking directly costs no more than reading FEAT first would.
bool ControlLogin::startTls(HostRecord& host, Reporter& report) {
    const ThostInfo info = host.get();
    if (info.encryption == Encryption::Off)
        return true;
    const bool required = info.encryption == Encryption::Required;
    const Reply auth = exchange(c_, report, "AUTH TLS", "AUTH TLS");
    if (!auth.is(234)) {
        if (required) {
            report.message("The server does not offer TLS and this site requires it: the "
                           "login was cancelled before the user name and password were sent.",
                           PaneColor::Red);
            return false;
        }
        report.message("The server does not offer TLS: going on without encryption.",
                       PaneColor::Black);
        return true;
    }
    platform::tls::TlsClient* tls = c_.tls_.wrap(c_.stream_, info.host);
    if (!tls)
        return false;
    platform::tls::TlsClient& client = *tls;
    // Quit (or Stop) ends a handshake the server drags out; as with a reply, only one that
    // comes during the wait counts.
    std::function<bool()> stop;
    if (c_.interrupt_ && !c_.interrupt_())
        stop = c_.interrupt_;
    try {
        client.handshake(info.host, c_.replyTimeoutMs_, std::move(stop));
    } catch (const SocketError& e) {
        report.message(std::string("The TLS negotiation failed: ") + e.what(), PaneColor::Red);
        return false;
    }
    const platform::tls::PeerCertificate peer = client.peerCertificate();
    ServerCertificate cert;
    cert.subject = peer.subject;
    cert.issuer = peer.issuer;
    cert.validFrom = peer.validFrom;
    cert.validUntil = peer.validUntil;
    cert.sha256 = peer.sha256;
    cert.systemTrusted = peer.trusted;
    cert.problem = peer.problem;
    debugTrace("Server certificate: " + cert.subject + " / " + cert.issuer + " / " + cert.sha256 +
               (cert.systemTrusted ? " (trusted)" : " (" + cert.problem + ")"));
    if (!acceptServerCertificate(cert, host, report)) {
        report.message("The server's certificate was not accepted: login cancelled.",
                       PaneColor::Red);
        return false;
    }
    c_.tls_.established(cert.sha256, client.description());
    report.message("TLS connection established (" + client.description() + ").",
                   PaneColor::Black);
    return true;
}

// PBSZ 0 and PROT P: the data connections are encrypted as well. A server that refuses keeps
// them in clear text, and the user is told.
void ControlLogin::protectData(Reporter& report) {
    c_.tls_.setProtectedData(false);
    if (!c_.tls_.encrypted())
        return;
    exchange(c_, report, "PBSZ 0", "PBSZ 0");
    c_.tls_.setProtectedData(exchange(c_, report, "PROT P", "PROT P").is(200));
    if (!c_.tls_.protectedData())
        report.message("The server refused to encrypt data connections: listings and files "
                       "travel in clear text.",
                       PaneColor::Red);
}

bool ControlLogin::logIn(HostRecord& host, Reporter& report, const std::atomic<bool>& quit,
                         bool counted) {
    const std::int32_t logins = c_.fixedRetries_ ? c_.fixedRetries_->loginRounds
                                                 : std::max<std::int32_t>(1, getLoginAttempts());
    const std::chrono::milliseconds delay =
        c_.fixedRetries_ ? c_.fixedRetries_->loginDelay
                         : std::chrono::seconds(std::max<std::int32_t>(0, getLoginRetryDelay()));
    for (std::int32_t failed = 0;;) {
        report.message("Login attempt " + std::to_string(failed + 1) + " of " +
                           std::to_string(logins) + "...",
                       PaneColor::Black);
        const std::string user = host.get().username;
        Reply r = exchange(c_, report, "USER " + user, "USER " + user);
        if (r.is(331)) {
            const ThostInfo now = host.get();
            std::string password = now.password;
            // Only the session's own login asks again: a worker of the transfer pool has no
            // user to ask, and within one login the attempts keep the password given.
            const bool askAgain = counted && failed == 0 && password == now.refusedPassword;
            if (password.empty() || askAgain) {
                if (!askPassword(report, user, password)) {
                    if (counted)
                        countFailure(host);
                    report.message("Login aborted.", PaneColor::Red);
                    return false;
                }
                // The typed password stays for the rest of the session (and is saved when the
                // user keeps passwords).
                host.update([&](ThostInfo& h) { h.password = password; });
            }
            r = exchange(c_, report, "PASS " + password, "PASS *******");
            if (r.is(530))
                host.update([&](ThostInfo& h) { h.refusedPassword = password; });
        }
        if (r.is(230)) {
            host.update([](ThostInfo& h) { h.refusedPassword.clear(); });
            return true;
        }
        const bool refusedLogin = r.is(530) || r.is(421);
        if (refusedLogin) {
            report.status("Login failed.", "", "|");
            report.message("Login failed.", PaneColor::Red);
            if (counted) {
                countFailure(host);
                saveHostRecord(host);
            }
        }
        // Any other reply (an account request, an unknown code) also uses up an attempt, so
        // the loop always ends.
        if (++failed >= logins || quit)
            return false;
        if (refusedLogin) {
            report.message(waitingText(delay), PaneColor::Black);
            pause(delay, quit);
        }
    }
}

void ControlLogin::afterLogin(Reporter& report) {
    report.status("Connected.", "", "|");
    protectData(report);
    exchange(c_, report, "TYPE I", "TYPE I");
    const Reply syst = exchange(c_, report, "SYST", "SYST");
    c_.systemType_ = syst.first().size() < 3 ? std::string() : syst.first().substr(3);
    bool resume = exchange(c_, report, "REST 1", "REST 1").is(350);
    if (resume)
        resume = exchange(c_, report, "REST 0", "REST 0").is(350);
    if (!resume)
        report.message("Server does not support resume. Disabling feature.", PaneColor::Black);
    c_.resumeSupported_ = resume;
    readFeatures();
    // A server announcing UTF8 uses it for names whatever it answers here (several refuse the
    // OPTS they do not need); some want to be asked before they stop converting to a local
    // character set. Traced like FEAT, not shown: a refusal here is no news for the user.
    if (c_.features_.server().utf8) {
        const Reply r = c_.send("OPTS UTF8 ON");
        debugTrace("OPTS UTF8 ON: " + r.first());
        c_.features_.setUtf8Names();
    }
    askForListingFacts();
}

void ControlLogin::readFeatures() {
    Reply reply;
    try {
        reply = c_.send("FEAT");
    } catch (const SocketError& e) {
        // FEAT only tells what the server offers beyond the classic commands: a reply that
        // breaks its bounds leaves the session without those, not without the login.
        if (e.kind() != SocketErrorKind::TimedOut && e.kind() != SocketErrorKind::LineTooLong)
            throw;
        debugTrace(std::string("FEAT reply broken, going on without features: ") + e.what());
        skipRestOfReply(*c_.stream_, c_.replyTimeoutMs_);
        reply = {};
    }
    c_.features_.setServer(parseFeatures(reply));
}

// Servers may offer facts they do not send until asked (listed without "*"). Without
// unix.mode a listing gives only the owner's rights, and the properties window would then
// show, and on a change send, a mode that clears the group's and everyone's rights.
void ControlLogin::askForListingFacts() {
    const ServerCapabilities& caps = c_.features_.server();
    if (!caps.mlsd)
        return;
    std::string offered = caps.mlstFacts;
    std::transform(offered.begin(), offered.end(), offered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool missing = false;
    std::string wanted;
    for (const char* fact : {"type", "size", "modify", "perm", "unix.mode", "unix.owner"}) {
        const std::string f = fact;
        const auto at = (";" + offered).find(";" + f);
        if (at == std::string::npos)
            continue;
        const std::size_t end = at + f.size();
        if (end >= offered.size() || offered[end] != '*')
            missing = true;
        wanted += f + ";";
    }
    if (!missing)
        return;
    const Reply r = c_.send("OPTS MLST " + wanted);
    debugTrace("OPTS MLST " + wanted + ": " + r.first());
}

} // namespace tandrel
