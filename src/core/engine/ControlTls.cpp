#include "core/engine/ControlTls.h"

#include "core/engine/TlsStream.h"
#include "shared/Trace.h"

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;

void ControlTls::reset() {
    context_.reset();
    encrypted_ = false;
    protectedData_ = false;
    certificateSha256_.clear();
    std::lock_guard lock(descriptionMutex_);
    description_.clear();
}

platform::tls::TlsClient* ControlTls::wrap(std::unique_ptr<ByteStream>& stream,
                                           const std::string& host) {
    auto* plain = dynamic_cast<TcpStream*>(stream.get());
    if (!plain)
        return nullptr;
    context_ = std::make_shared<platform::tls::TlsContext>();
    host_ = host;
    auto tls = std::make_unique<TlsStream>(std::make_unique<platform::tls::TlsClient>(
        context_, plain->release(), platform::tls::TlsClient::Role::Control));
    platform::tls::TlsClient& client = tls->client();
    stream = std::move(tls);
    return &client;
}

void ControlTls::established(const std::string& certificateSha256, const std::string& description) {
    certificateSha256_ = certificateSha256;
    {
        std::lock_guard lock(descriptionMutex_);
        description_ = description;
    }
    encrypted_ = true;
}

std::string ControlTls::description() const {
    if (!encrypted_)
        return {};
    std::lock_guard lock(descriptionMutex_);
    return description_;
}

// A data connection that resumed the control connection's session comes from the server that
// holds that session's secret: nothing more to check. One that did not resume must at least
// show the certificate the user accepted for the control connection, or anyone who reached the
// data port first could serve or take the file.
std::unique_ptr<ByteStream> ControlTls::dataStream(platform::net::TcpClient tcp, int timeoutMs) {
    if (!protectedData_ || !context_)
        return std::make_unique<TcpStream>(std::move(tcp));
    tcp.setIoTimeout(timeoutMs);
    auto client = std::make_unique<platform::tls::TlsClient>(context_, std::move(tcp),
                                                             platform::tls::TlsClient::Role::Data);
    client->handshake(host_, timeoutMs);
    if (client->sessionReused()) {
        debugTrace("Data connection: TLS session resumed");
    } else if (client->peerCertificate().sha256 != certificateSha256_) {
        client->close();
        throw SocketError(SocketErrorKind::Io,
                          "the data connection showed another certificate than the control "
                          "connection");
    } else {
        debugTrace("Data connection: new TLS session, same certificate");
    }
    return std::make_unique<TlsStream>(std::move(client));
}

} // namespace tandrel
