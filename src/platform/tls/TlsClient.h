#pragma once
// TLS as a client over a connected TcpClient: the control connection after AUTH TLS, and each
// data connection under PROT P. The calls mirror TcpClient's, with the same bounds in time and
// the same SocketError on every failure, so the FTP code above does not care which it has.
//
// The TCP socket stays inside the TcpClient; OpenSSL reads and writes through it (a BIO of our
// own), which keeps TcpClient's close-from-any-thread rules and time-outs for TLS as well.

#include "platform/net/TcpClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::tls {

// What the handshake showed of the server's certificate.
struct PeerCertificate {
    std::string subject; // "CN=ftp.example.org, O=Example"
    std::string issuer;
    std::string validFrom; // "2026-01-01 00:00:00 UTC"
    std::string validUntil;
    std::string sha256;   // of the DER form, "AB:CD:..."
    bool trusted = false; // chain verified by the system's trust store, name matches the host
    std::string problem;  // the verification's complaint; empty when trusted
};

// The settings of one control connection and the session its data connections resume: a
// server that insists on resumption (vsftpd by default) refuses a data connection that starts
// a session of its own. Shared between the control connection's client and the data clients.
class TlsContext {
public:
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class TlsClient {
public:
    using Sink = net::TcpClient::Sink;
    using Source = net::TcpClient::Source;
    using Progress = net::TcpClient::ProgressCallback;

    // How the data connections' sessions relate to the control connection's.
    enum class Role { Control, Data };

    // Takes over the connected `tcp`; no bytes move until handshake().
    TlsClient(std::shared_ptr<TlsContext> context, net::TcpClient tcp, Role role);
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // The client handshake, within `timeoutMs`. `host` is the name (or address) the user gave:
    // the certificate must be made out to it. A data connection offers the control
    // connection's session for resumption. Throws SocketError when the handshake fails;
    // Aborted when `stop`, asked a few times a second while the server keeps us waiting,
    // says so (the user quits a session whose server trickles its handshake).
    void handshake(const std::string& host, int timeoutMs, std::function<bool()> stop = {});
    PeerCertificate peerCertificate() const;
    // "TLSv1.3, TLS_AES_256_GCM_SHA384"
    std::string description() const;
    bool sessionReused() const;

    std::string readLine(int timeoutMs, std::size_t maxLen);
    void writeLine(const std::string& text);
    // Until the server ends the data (close_notify, or a bare close: the FTP reply that
    // follows says whether the transfer was whole).
    std::uint64_t receiveTo(const Sink& sink, const Progress& progress);
    std::uint64_t sendFrom(const Source& source, const Progress& progress);
    void setIoTimeout(int timeoutMs);
    // From the thread that owns the stream, with no call running: ends the session cleanly
    // (close_notify; some servers count an upload without it as failed), then the socket.
    // From another thread while a call is blocked: closes the socket, which wakes that call.
    void close();
    bool isConnected() const;
    std::string localAddress() const;
    std::string peerAddress() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::tls
