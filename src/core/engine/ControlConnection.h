#pragma once
// The FTP control connection of one login: the socket (behind a ByteStream), the replies, and
// the login itself. The session engine has one; every worker of the transfer pool has its own.
//
// Every read is bounded: by the caller's time-out, or by the connection time-out setting read
// at each login and each command. A line of more than 64 KiB is a broken server, not a reply.

#include "core/engine/ByteStream.h"
#include "core/engine/ConnectionFeatures.h"
#include "core/engine/ControlTls.h"
#include "core/engine/Reply.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

class HostRecord;
class Reporter;

// Whether a login counts in the host record (failed and successful logins, saved): the
// session's own do; a worker of the transfer pool logging in beside it does not.
enum class LoginRecord { Counted, Uncounted };

// How often a login tries to connect and to log in, and how long it waits in between. The
// session takes them from the settings; a worker of the transfer pool has fixed ones.
struct LoginRetries {
    int connectAttempts = 3;
    std::chrono::milliseconds connectDelay{10000};
    int loginRounds = 3;
    std::chrono::milliseconds loginDelay{30000};
};

// A CR or LF in a command line would end it early and let the rest reach the server as a
// command of its own.
bool hasLineBreak(const std::string& line);
// The line for the pane, with each CR and LF shown as "<CR>" and "<LF>".
std::string visibleLineBreaks(const std::string& line);

class ControlConnection {
public:
    // Reads that use the connection's own time-out, and treat its expiry as a lost connection.
    static constexpr int kReplyTimeout = -1;

    ControlConnection();
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    void setStatusCallback(platform::net::TcpClient::StatusCallback callback);
    // The red line for a refused command goes here (the session's window, a worker's log).
    void setReporter(Reporter* reporter) { reporter_ = reporter; }

    // Asked while a reply is awaited: turning true during the wait (Stop, quit) ends it with
    // SocketError(Aborted) once the wait has lasted kInterruptGraceMs, so the prompt reply to
    // a command that was just stopped is still read in step. A wait that begins when it is
    // already true is the orderly end of a stopped operation and runs its usual course.
    void setInterrupt(std::function<bool()> interrupt) { interrupt_ = std::move(interrupt); }
    static constexpr int kWaitSliceMs = 200;
    static constexpr int kInterruptGraceMs = 500;

    // Opens the socket; throws SocketError. Closes an open connection first.
    void connect(const std::string& host, std::uint16_t port, int timeoutMs);
    bool isOpen() const;
    // Safe from any thread.
    void close();

    // Reads one reply. With a time-out (>= 0) an expiry before the first line returns an empty
    // reply (code 0); kReplyTimeout waits the connection time-out and throws SocketError when
    // it passes. Either way a reply that has begun must end within the connection time-out
    // from its first line, and stay within ReplyLimits; otherwise the server is broken and
    // SocketError follows (the connection-lost path).
    Reply readReply(int timeoutMs = kReplyTimeout);
    // Sends one command line and reads its reply. A line holding CR or LF is never sent: it
    // could smuggle further commands in; the result is then an empty reply with code 0.
    Reply send(const std::string& line);
    // Sends without reading the reply (a transfer command whose reply follows the data
    // connection). False when the line was refused.
    bool sendOnly(const std::string& line);

    // What the server offers and which of the modern commands this connection uses.
    ConnectionFeatures& features() { return features_; }
    const ConnectionFeatures& features() const { return features_; }

    // Re-reads the time-out setting (`connection_timeout`, 60 s when absent or 0).
    void refreshReplyTimeout();
    int replyTimeoutMs() const { return replyTimeoutMs_; }

    std::string localAddress() const;
    std::string peerAddress() const;
    bool peerIsLoopback() const { return peerIsLoopback_; }
    bool peerIsIpv6() const { return peerIsIpv6_; }

    // The login of one session: connection attempts, greeting, USER/PASS with the password
    // question, then TYPE I, SYST and the restart probe. Counts failed and successful logins in
    // the host record and saves it. `quit` ends the attempts early.
    bool login(HostRecord& host, Reporter& report, const std::atomic<bool>& quit,
               LoginRecord record = LoginRecord::Counted);
    // Fixed attempts and pauses for every later login instead of the settings'.
    void setFixedRetries(const LoginRetries& retries) { fixedRetries_ = retries; }
    std::string systemType() const { return systemType_; }

    // AUTH TLS, PROT P and the data connections' TLS sessions.
    ControlTls& tls() { return tls_; }
    const ControlTls& tls() const { return tls_; }
    bool resumeSupported() const { return resumeSupported_; }

private:
    // The login sequence sets up the stream, the TLS state and what it learns of the server.
    friend class ControlLogin;

    bool refused(const std::string& line);

    std::unique_ptr<ByteStream> stream_;
    ControlTls tls_;
    platform::net::TcpClient::StatusCallback statusCallback_;
    Reporter* reporter_ = nullptr;
    std::function<bool()> interrupt_;
    std::optional<LoginRetries> fixedRetries_;
    ConnectionFeatures features_;
    int replyTimeoutMs_ = 60000;
    bool peerIsLoopback_ = false;
    bool peerIsIpv6_ = false;
    std::string systemType_;
    std::atomic<bool> resumeSupported_{false};
};

} // namespace tandrel
