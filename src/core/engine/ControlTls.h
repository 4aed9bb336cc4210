#pragma once
// The TLS side of one control connection: the session it negotiated, the certificate the user
// accepted for it, and whether the data connections are encrypted as well. Each connection
// negotiates its own, so a new connection starts from reset().

#include "core/engine/ByteStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace platform::tls {
class TlsClient;
class TlsContext;
} // namespace platform::tls

namespace tandrel {

class ControlTls {
public:
    void reset();
    // Wraps a plain control stream in a TLS client that has yet to shake hands; null when the
    // stream is no plain socket. The stream is replaced at once, so that a close() from
    // another thread reaches the TLS client and wakes the handshake.
    platform::tls::TlsClient* wrap(std::unique_ptr<ByteStream>& stream, const std::string& host);
    // The handshake succeeded and the user accepted the certificate with this fingerprint.
    void established(const std::string& certificateSha256, const std::string& description);
    void setProtectedData(bool on) { protectedData_ = on; }
    // The control socket is closing: nothing more travels encrypted on it.
    void closed() { encrypted_ = false; }

    // True while the control connection runs under TLS; safe from any thread.
    bool encrypted() const { return encrypted_; }
    // "TLSv1.3, TLS_AES_256_GCM_SHA384" while encrypted; safe from any thread.
    std::string description() const;
    // The server agreed to PROT P: data connections are TLS sessions too.
    bool protectedData() const { return protectedData_; }
    // A connected data socket as the data connection's stream: under PROT P a TLS client
    // resuming the control connection's session (and made out to the same certificate).
    // Throws SocketError when that fails.
    std::unique_ptr<ByteStream> dataStream(platform::net::TcpClient tcp, int timeoutMs);

private:
    std::shared_ptr<platform::tls::TlsContext> context_;
    std::string host_; // the name the certificate is checked against
    std::string certificateSha256_;
    std::atomic<bool> encrypted_{false};
    bool protectedData_ = false;
    mutable std::mutex descriptionMutex_;
    std::string description_;
};

} // namespace tandrel
