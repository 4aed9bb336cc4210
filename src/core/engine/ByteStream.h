#pragma once
// A connected byte stream, as the control connection and the data connections use it: plain
// TCP here, TLS in TlsStream.h; the operations do not notice which.

#include "platform/net/TcpClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tandrel {

class ByteStream {
public:
    using Sink = platform::net::TcpClient::Sink;
    using Source = platform::net::TcpClient::Source;
    using Progress = platform::net::TcpClient::ProgressCallback;

    virtual ~ByteStream() = default;
    virtual std::string readLine(int timeoutMs, std::size_t maxLen) = 0;
    virtual void writeLine(const std::string& text) = 0;
    virtual std::uint64_t receiveTo(const Sink& sink, const Progress& progress) = 0;
    virtual std::uint64_t sendFrom(const Source& source, const Progress& progress) = 0;
    // The same with an open local file on the other end, so a plain connection can move the
    // bytes inside the kernel. `sink` / `source` must work on that same file: a stream that
    // cannot do better (TLS) simply uses them.
    virtual std::uint64_t receiveToFile(int fileFd, const Sink& sink, const Progress& progress) {
        (void)fileFd;
        return receiveTo(sink, progress);
    }
    virtual std::uint64_t sendFromFile(int fileFd, const Source& source,
                                       const Progress& progress) {
        (void)fileFd;
        return sendFrom(source, progress);
    }
    virtual void setIoTimeout(int timeoutMs) = 0;
    // Safe from any thread: wakes a call blocked on the stream.
    virtual void close() = 0;
    virtual bool isConnected() const = 0;
    virtual std::string localAddress() const = 0;
    virtual std::string peerAddress() const = 0;
};

class TcpStream : public ByteStream {
public:
    explicit TcpStream(platform::net::TcpClient client) : client_(std::move(client)) {}
    std::string readLine(int timeoutMs, std::size_t maxLen) override {
        return client_.readLine(timeoutMs, maxLen);
    }
    void writeLine(const std::string& text) override { client_.writeLine(text); }
    std::uint64_t receiveTo(const Sink& sink, const Progress& progress) override {
        return client_.receiveTo(sink, progress);
    }
    std::uint64_t sendFrom(const Source& source, const Progress& progress) override {
        return client_.sendFrom(source, progress);
    }
    std::uint64_t receiveToFile(int fileFd, const Sink& sink, const Progress& progress) override {
        return client_.receiveToFile(fileFd, sink, progress);
    }
    std::uint64_t sendFromFile(int fileFd, const Source& source,
                               const Progress& progress) override {
        return client_.sendFromFile(fileFd, source, progress);
    }
    void setIoTimeout(int timeoutMs) override { client_.setIoTimeout(timeoutMs); }
    void close() override { client_.close(); }
    bool isConnected() const override { return client_.isConnected(); }
    std::string localAddress() const override { return client_.localAddress(); }
    std::string peerAddress() const override { return client_.peerAddress(); }
    // The socket, for a TLS session to take over (AUTH TLS).
    platform::net::TcpClient release() { return std::move(client_); }

private:
    platform::net::TcpClient client_;
};

} // namespace tandrel
