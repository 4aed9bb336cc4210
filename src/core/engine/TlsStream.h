#pragma once
// A ByteStream under TLS: the control connection after AUTH TLS, a data connection under
// PROT P. Files go through the copy loop (the kernel cannot encrypt them for us).

#include "core/engine/ByteStream.h"
#include "platform/tls/TlsClient.h"

#include <memory>

namespace tandrel {

class TlsStream : public ByteStream {
public:
    explicit TlsStream(std::unique_ptr<platform::tls::TlsClient> client)
        : client_(std::move(client)) {}
    std::string readLine(int timeoutMs, std::size_t maxLen) override {
        return client_->readLine(timeoutMs, maxLen);
    }
    void writeLine(const std::string& text) override { client_->writeLine(text); }
    std::uint64_t receiveTo(const Sink& sink, const Progress& progress) override {
        return client_->receiveTo(sink, progress);
    }
    std::uint64_t sendFrom(const Source& source, const Progress& progress) override {
        return client_->sendFrom(source, progress);
    }
    void setIoTimeout(int timeoutMs) override { client_->setIoTimeout(timeoutMs); }
    void close() override { client_->close(); }
    bool isConnected() const override { return client_->isConnected(); }
    std::string localAddress() const override { return client_->localAddress(); }
    std::string peerAddress() const override { return client_->peerAddress(); }

    platform::tls::TlsClient& client() { return *client_; }

private:
    std::unique_ptr<platform::tls::TlsClient> client_;
};

} // namespace tandrel
