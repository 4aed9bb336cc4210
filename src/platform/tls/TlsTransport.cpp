/*
 * Joins OpenSSL to a TcpClient through a BIO of its own: the SSL object moves its ciphertext
 * through bioRead, bioWrite and bioCtrl, which work on the Transport set as the BIO's data.
 * Incoming bytes wait in t.in between inPos and inEnd. Outgoing bytes gather in t.out until kBlock
 * is reached or a flush comes. Exceptions cannot pass through OpenSSL, so each callback stores the
 * SocketError in t.error and returns a failure, and TlsClient's fail() rethrows it.
 */
#include "platform/tls/TlsTransport.h"

#include <algorithm>
#include <openssl/err.h>

namespace platform::tls::detail {

using net::SocketError;
using net::SocketErrorKind;

// Takes every entry off OpenSSL's error queue for this thread, joined with "; ", and so leaves the
// queue empty.
std::string errorText() {
    std::string text;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text.empty() ? std::string("unknown TLS error") : text;
}

namespace {

Transport& transportOf(BIO* bio) {
    return *static_cast<Transport*>(BIO_get_data(bio));
}

// A read of up to `timeoutMs` (negative: no limit) that asks t.stop between short waits.
std::size_t readSomeUnlessStopped(Transport& t, int timeoutMs) {
    // Example: a timeoutMs of 500 waits in slices of about 200, 200 and 100 ms and asks t.stop
    // before each one. With a negative limit the slices repeat until stop answers yes or data
    // arrives.
    constexpr int kSliceMs = 200;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (t.stop())
            throw SocketError(SocketErrorKind::Aborted, "stopped during the TLS handshake");
        int slice = kSliceMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            slice = static_cast<int>(std::clamp<std::int64_t>(left, 0, kSliceMs));
        }
        try {
            return t.tcp.readSome(t.in.data(), t.in.size(), slice);
        } catch (const SocketError& e) {
            if (e.kind() != SocketErrorKind::TimedOut ||
                (timeoutMs >= 0 && std::chrono::steady_clock::now() >= end))
                throw;
        }
    }
}

// Refills t.in only when it is empty, then copies as much as fits. t.until caps the wait: a
// readTimeoutMs of 60000 with 1500 ms left waits 1500, and a deadline already past fails at once
// as TimedOut. A return of 0 passes the end of the stream on to OpenSSL.
int bioRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    Transport& t = transportOf(bio);
    if (!t.hasInput()) {
        try {
            int timeoutMs = t.readTimeoutMs;
            if (t.until) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      *t.until - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0)
                    throw SocketError(SocketErrorKind::TimedOut, "the time is spent");
                if (timeoutMs < 0 || left < timeoutMs)
                    timeoutMs = static_cast<int>(left);
            }
            t.inEnd = t.stop ? readSomeUnlessStopped(t, timeoutMs)
                             : t.tcp.readSome(t.in.data(), t.in.size(), timeoutMs);
            t.inPos = 0;
        } catch (const SocketError& e) {
            // A time-out leaves the TLS state whole: the read is simply tried again later
            // (the control connection reads in short slices).
            if (e.kind() == SocketErrorKind::TimedOut)
                BIO_set_retry_read(bio);
            // Stored even when the retry flag is set, so TlsClient::read sees t.error alongside
            // SSL_ERROR_WANT_READ and fails instead of trying again.
            t.error = std::current_exception();
            return -1;
        } catch (...) {
            t.error = std::current_exception();
            return -1;
        }
        if (t.inEnd == 0)
            return 0;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), t.inEnd - t.inPos);
    std::copy_n(t.in.data() + t.inPos, n, buffer);
    t.inPos += n;
    return static_cast<int>(n);
}

int bioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    Transport& t = transportOf(bio);
    // Bytes are only gathered here. They reach the socket once kBlock of them wait, on
    // BIO_CTRL_FLUSH, or when TlsClient calls t.flush() itself.
    t.out.append(data, static_cast<std::size_t>(size));
    if (t.out.size() >= kBlock) {
        try {
            t.flush();
        } catch (...) {
            t.error = std::current_exception();
            return -1;
        }
    }
    return size;
}

long bioCtrl(BIO* bio, int cmd, long, void*) {
    Transport& t = transportOf(bio);
    switch (cmd) {
    case BIO_CTRL_FLUSH:
        try {
            t.flush();
            return 1;
        } catch (...) {
            t.error = std::current_exception();
            return 0;
        }
    case BIO_CTRL_PENDING:
        // The ciphertext already received and not yet handed to OpenSSL.
        return static_cast<long>(t.inEnd - t.inPos);
    case BIO_CTRL_WPENDING:
        return static_cast<long>(t.out.size());
    default:
        return 0;
    }
}

int bioCreate(BIO* bio) {
    // The BIO is marked ready at once, and handshake attaches its Transport afterwards with
    // BIO_set_data.
    BIO_set_init(bio, 1);
    return 1;
}

} // namespace

BIO_METHOD* transportMethod() {
    // Built once, on first use, and the same method serves the BIO of every TLS connection.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tcp-client");
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    return method;
}

} // namespace platform::tls::detail
