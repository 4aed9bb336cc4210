#include "platform/tls/TlsClient.h"

#include "platform/tls/TlsTransport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform::tls {

using net::SocketError;
using net::SocketErrorKind;
using detail::errorText;
using detail::kBlock;
using detail::Transport;
using detail::transportMethod;

namespace {

constexpr std::size_t kLineChunk = 16 * 1024;
// The close_notify of an orderly end is one small write; a peer that does not take it within
// this long is gone anyway.
constexpr int kShutdownWriteMs = 5000;
// How long an orderly close waits for the peer to close its side.
constexpr int kShutdownDrainMs = 2000;

std::string nameLine(const X509_NAME* name) {
    BIO* mem = BIO_new(BIO_s_mem());
    // Most specific part first, ", " between parts, UTF-8 left as it is.
    const unsigned long flags =
        ((XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC) & ~ASN1_STRFLGS_ESC_MSB;
    X509_NAME_print_ex(mem, name, 0, flags);
    char* data = nullptr;
    const long size = BIO_get_mem_data(mem, &data);
    std::string text(data, static_cast<std::size_t>(std::max(0L, size)));
    BIO_free(mem);
    return text;
}

std::string utcTime(const ASN1_TIME* time) {
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::string fingerprint(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), md, &len) != 1)
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < len; ++i) {
        if (i)
            text += ':';
        text += hex[md[i] >> 4];
        text += hex[md[i] & 15];
    }
    return text;
}

std::string bareHost(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

bool isAddress(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// One call on the stream at a time; close() uses the same flag to see whether a call runs.
class Busy {
public:
    explicit Busy(std::atomic<bool>& flag) : flag_(flag) {
        while (flag_.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~Busy() { flag_.store(false, std::memory_order_release); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    std::atomic<bool>& flag_;
};

// Sets the flag when the scope is left by an exception.
class BrokenOnThrow {
public:
    explicit BrokenOnThrow(bool& broken) : broken_(broken), pending_(std::uncaught_exceptions()) {}
    ~BrokenOnThrow() {
        if (std::uncaught_exceptions() > pending_)
            broken_ = true;
    }
    BrokenOnThrow(const BrokenOnThrow&) = delete;
    BrokenOnThrow& operator=(const BrokenOnThrow&) = delete;

private:
    bool& broken_;
    int pending_;
};

} // namespace

struct TlsContext::Impl {
    SSL_CTX* ctx = nullptr;
    std::mutex sessionMutex;
    // Sessions the server handed out and no connection has offered yet, newest last; one
    // reference held on each. TLS 1.3 servers may accept each only once (vsftpd does), and
    // send fresh ones on every connection that reads them (after the handshake, with the
    // first data). A data connection that ends before reading any uses one up without a
    // replacement, so a few are kept.
    std::deque<SSL_SESSION*> unused;
    // The one offered last: offered again when no unused one is left (TLS 1.2 resumes the
    // same session any number of times and hands out no new ones).
    SSL_SESSION* lastOffered = nullptr;
    static constexpr std::size_t kKeep = 8;

    static int dataIndex() {
        static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }

    static int onNewSession(SSL* ssl, SSL_SESSION* session) {
        auto* self = static_cast<Impl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), dataIndex()));
        std::lock_guard lock(self->sessionMutex);
        self->unused.push_back(session);
        if (self->unused.size() > kKeep) {
            SSL_SESSION_free(self->unused.front());
            self->unused.pop_front();
        }
        return 1; // the reference is ours now
    }

    // The session for the next data connection to offer; null before the server gave one.
    void offerTo(SSL* ssl) {
        std::lock_guard lock(sessionMutex);
        if (!unused.empty()) {
            if (lastOffered)
                SSL_SESSION_free(lastOffered);
            lastOffered = unused.back();
            unused.pop_back();
        }
        if (lastOffered)
            SSL_set_session(ssl, lastOffered);
    }
};

TlsContext::TlsContext() : impl_(std::make_unique<Impl>()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        throw SocketError(SocketErrorKind::Io, "TLS could not be set up: " + errorText());
    impl_->ctx = ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx);
    // The chain is verified during the handshake either way; whether the session goes on with
    // an untrusted certificate is the user's call, made after it.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // A data connection that ends without close_notify is judged by the server's reply.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_ex_data(ctx, Impl::dataIndex(), impl_.get());
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &Impl::onNewSession);
}

TlsContext::~TlsContext() {
    for (SSL_SESSION* s : impl_->unused)
        SSL_SESSION_free(s);
    if (impl_->lastOffered)
        SSL_SESSION_free(impl_->lastOffered);
    SSL_CTX_free(impl_->ctx);
}

struct TlsClient::Impl {
    std::shared_ptr<TlsContext> context;
    Role role;
    Transport t;
    SSL* ssl = nullptr;
    std::atomic<bool> inCall{false};
    std::atomic<int> ioTimeoutMs{60000};
    std::atomic<bool> peerEnded{false};
    bool handshaken = false;
    bool broken = false;    // no orderly end: a failure, a transfer that ended early
    bool tlsFailed = false; // the TLS layer itself failed (a bad record, an alert)
    std::string lineBuf;
    std::size_t linePos = 0;
    std::vector<char> block;

    // After a failed SSL call: the SocketError from below, or one describing the TLS failure.
    [[noreturn]] void fail(int ret, const std::string& what) {
        const int err = SSL_get_error(ssl, ret);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
            broken = true;
        if (t.error) {
            ERR_clear_error();
            std::rethrow_exception(std::exchange(t.error, nullptr));
        }
        if (err == SSL_ERROR_ZERO_RETURN || err == SSL_ERROR_SYSCALL) {
            peerEnded = true;
            ERR_clear_error();
            throw SocketError(SocketErrorKind::PeerClosed,
                              "the connection was closed by the peer during " + what);
        }
        tlsFailed = true;
        throw SocketError(SocketErrorKind::Io, "TLS " + what + " failed: " + errorText());
    }

    // Plain bytes into `buffer`; 0 when the peer has ended the session.
    std::size_t read(char* buffer, std::size_t size, int timeoutMs) {
        t.readTimeoutMs = timeoutMs;
        for (;;) {
            ERR_clear_error();
            const int n =
                SSL_read(ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (n > 0)
                return static_cast<std::size_t>(n);
            const int err = SSL_get_error(ssl, n);
            if (err == SSL_ERROR_ZERO_RETURN) {
                peerEnded = true;
                return 0;
            }
            if (err == SSL_ERROR_WANT_READ && !t.error)
                continue; // a record that carried no data (a session ticket)
            fail(n, "receiving");
        }
    }

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            ERR_clear_error();
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
            const int n = SSL_write(ssl, data, chunk);
            if (n <= 0)
                fail(n, "sending");
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        t.flush();
    }

    void drainUntilPeerCloses() {
        t.tcp.shutdownSending();
        t.readTimeoutMs = kShutdownDrainMs;
        char sink[kLineChunk];
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kShutdownDrainMs);
        while (std::chrono::steady_clock::now() < until) {
            ERR_clear_error();
            if (SSL_read(ssl, sink, sizeof sink) <= 0)
                break;
        }
    }

    void checkOpen() const {
        if (!ssl || !handshaken)
            throw SocketError(SocketErrorKind::NotConnected, "the TLS session is not established");
    }
};

TlsClient::TlsClient(std::shared_ptr<TlsContext> context, net::TcpClient tcp, Role role)
    : impl_(std::make_unique<Impl>()) {
    impl_->context = std::move(context);
    impl_->role = role;
    impl_->t.tcp = std::move(tcp);
    impl_->ioTimeoutMs = impl_->t.tcp.ioTimeout();
}

TlsClient::~TlsClient() {
    auto& d = *impl_;
    if (!d.ssl)
        return;
    // Without a close_notify sent, OpenSSL takes the session for spoilt and no later data
    // connection could resume it; a transfer we stopped spoils nothing. A TLS failure does.
    if (d.handshaken && !d.tlsFailed)
        SSL_set_shutdown(d.ssl, SSL_get_shutdown(d.ssl) | SSL_SENT_SHUTDOWN);
    SSL_free(d.ssl); // with the BIO; the TcpClient closes itself
}

void TlsClient::handshake(const std::string& hostAsGiven, int timeoutMs,
                          std::function<bool()> stop) {
    auto& d = *impl_;
    Busy busy(d.inCall);
    auto& cx = d.context->impl();
    d.ssl = SSL_new(cx.ctx);
    if (!d.ssl)
        throw SocketError(SocketErrorKind::Io, "TLS could not be set up: " + errorText());
    BIO* bio = BIO_new(transportMethod());
    BIO_set_data(bio, &d.t);
    SSL_set_bio(d.ssl, bio, bio);

    const std::string host = bareHost(hostAsGiven);
    X509_VERIFY_PARAM* param = SSL_get0_param(d.ssl);
    if (isAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        SSL_set_tlsext_host_name(d.ssl, host.c_str());
    }
    if (d.role == Role::Data)
        cx.offerTo(d.ssl);
    d.t.readTimeoutMs = timeoutMs;
    if (timeoutMs >= 0)
        d.t.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    d.t.stop = std::move(stop);
    ERR_clear_error();
    const int r = SSL_connect(d.ssl);
    d.t.until.reset();
    d.t.stop = {};
    if (r != 1) {
        try {
            d.fail(r, "handshake");
        } catch (const SocketError& e) {
            d.broken = true;
            if (e.kind() == SocketErrorKind::TimedOut)
                throw SocketError(SocketErrorKind::TimedOut, "the TLS handshake timed out");
            throw;
        }
    }
    d.handshaken = true;
}

PeerCertificate TlsClient::peerCertificate() const {
    const auto& d = *impl_;
    PeerCertificate c;
    X509* cert = d.ssl ? SSL_get0_peer_certificate(d.ssl) : nullptr;
    if (!cert) {
        c.problem = "the server sent no certificate";
        return c;
    }
    c.subject = nameLine(X509_get_subject_name(cert));
    c.issuer = nameLine(X509_get_issuer_name(cert));
    c.validFrom = utcTime(X509_get0_notBefore(cert));
    c.validUntil = utcTime(X509_get0_notAfter(cert));
    c.sha256 = fingerprint(cert);
    const long verdict = SSL_get_verify_result(d.ssl);
    c.trusted = verdict == X509_V_OK;
    if (!c.trusted)
        c.problem = X509_verify_cert_error_string(verdict);
    return c;
}

std::string TlsClient::description() const {
    if (!impl_->ssl)
        return {};
    return std::string(SSL_get_version(impl_->ssl)) + ", " + SSL_get_cipher_name(impl_->ssl);
}

bool TlsClient::sessionReused() const {
    return impl_->ssl && SSL_session_reused(impl_->ssl) == 1;
}

std::string TlsClient::readLine(int timeoutMs, std::size_t maxLen) {
    auto& d = *impl_;
    Busy busy(d.inCall);
    d.checkOpen();
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::string& buf = d.lineBuf;
    std::size_t scanFrom = d.linePos;
    auto tooLong = [&] {
        buf.clear();
        d.linePos = 0;
        return SocketError(SocketErrorKind::LineTooLong,
                           "received a line longer than " + std::to_string(maxLen) + " bytes");
    };
    char chunk[kLineChunk];
    for (;;) {
        const std::size_t lf = buf.find('\n', scanFrom);
        if (lf != std::string::npos) {
            std::size_t stop = lf;
            if (stop > d.linePos && buf[stop - 1] == '\r')
                --stop;
            if (stop - d.linePos > maxLen)
                throw tooLong();
            std::string line = buf.substr(d.linePos, stop - d.linePos);
            d.linePos = lf + 1;
            if (d.linePos == buf.size()) {
                buf.clear();
                d.linePos = 0;
            } else if (d.linePos >= kLineChunk) {
                buf.erase(0, d.linePos);
                d.linePos = 0;
            }
            return line;
        }
        scanFrom = buf.size();
        const std::size_t pending = buf.size() - d.linePos;
        if (pending > maxLen + 1 || (pending == maxLen + 1 && buf.back() != '\r'))
            throw tooLong();
        int left = -1;
        if (timeoutMs >= 0)
            left = static_cast<int>(std::max<std::int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
        const std::size_t n = d.read(chunk, sizeof chunk, left);
        if (n == 0)
            throw SocketError(SocketErrorKind::PeerClosed,
                              pending > 0 ? "the connection was closed in the middle of a line"
                                          : "the connection was closed by the peer");
        buf.append(chunk, n);
    }
}

void TlsClient::writeLine(const std::string& text) {
    auto& d = *impl_;
    Busy busy(d.inCall);
    d.checkOpen();
    const std::string line = text + "\r\n";
    d.write(line.data(), line.size());
}

std::uint64_t TlsClient::receiveTo(const Sink& sink, const Progress& progress) {
    auto& d = *impl_;
    Busy busy(d.inCall);
    d.checkOpen();
    std::uint64_t total = 0;
    auto deliver = [&](const char* data, std::size_t size) {
        sink(data, size);
        total += size;
        if (progress && !progress(total))
            throw SocketError(SocketErrorKind::Aborted, "the transfer was stopped");
    };
    if (d.linePos < d.lineBuf.size()) {
        const std::string rest = d.lineBuf.substr(d.linePos);
        d.lineBuf.clear();
        d.linePos = 0;
        deliver(rest.data(), rest.size());
    }
    d.block.resize(kBlock);
    // A transfer that ends early (stopped, failed) leaves the peer sending or waiting: the
    // close that follows must not wait for the peer's end.
    BrokenOnThrow guard(d.broken);
    for (bool ended = false; !ended;) {
        // Records are decrypted one at a time; those already here fill the block before the
        // sink gets it.
        std::size_t filled = 0;
        do {
            const std::size_t n =
                d.read(d.block.data() + filled, d.block.size() - filled, d.ioTimeoutMs);
            if (n == 0) {
                ended = true;
                break;
            }
            filled += n;
        } while (filled + kLineChunk <= d.block.size() &&
                 (SSL_pending(d.ssl) > 0 || d.t.hasInput()));
        if (filled > 0)
            deliver(d.block.data(), filled);
    }
    return total;
}

std::uint64_t TlsClient::sendFrom(const Source& source, const Progress& progress) {
    auto& d = *impl_;
    Busy busy(d.inCall);
    d.checkOpen();
    d.block.resize(kBlock);
    BrokenOnThrow guard(d.broken);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = source(d.block.data(), d.block.size());
        if (n == 0)
            return total;
        d.write(d.block.data(), n);
        total += n;
        if (progress && !progress(total))
            throw SocketError(SocketErrorKind::Aborted, "the transfer was stopped");
    }
}

void TlsClient::setIoTimeout(int timeoutMs) {
    impl_->ioTimeoutMs = timeoutMs;
    impl_->t.tcp.setIoTimeout(timeoutMs);
}

void TlsClient::close() {
    auto& d = *impl_;
    bool idle = false;
    if (!d.inCall.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
        // A call is running (on another thread, or this is its progress callback): closing
        // the socket wakes it, and it ends with Aborted.
        d.t.tcp.close();
        return;
    }
    if (d.ssl && d.handshaken && !d.broken && d.t.tcp.isConnected()) {
        const int timeout = d.ioTimeoutMs;
        d.t.tcp.setIoTimeout(timeout < 0 ? kShutdownWriteMs : std::min(timeout, kShutdownWriteMs));
        ERR_clear_error();
        SSL_shutdown(d.ssl); // our close_notify
        try {
            d.t.flush();
            // What the peer sent that nobody read would make the system answer our close
            // with a reset, which can overtake the close_notify at the server: it would count
            // an upload as failed. So the peer sees our end, and we read until it closes.
            // Through TLS: on an upload's connection the unread bytes are TLS 1.3 session
            // tickets, and a server whose sessions resume only once (vsftpd) wants the new
            // one on the next data connection. A control connection ends after QUIT and may
            // be closed from the window's thread: it does not wait.
            if (d.role == Role::Data)
                d.drainUntilPeerCloses();
        } catch (const SocketError&) {
        }
        d.t.error = nullptr;
        d.broken = true; // nothing more goes over this session
        ERR_clear_error();
    }
    d.t.tcp.close();
    d.inCall.store(false, std::memory_order_release);
}

bool TlsClient::isConnected() const {
    return impl_->t.tcp.isConnected() && !impl_->peerEnded;
}

std::string TlsClient::localAddress() const {
    return impl_->t.tcp.localAddress();
}

std::string TlsClient::peerAddress() const {
    return impl_->t.tcp.peerAddress();
}

} // namespace platform::tls
