#pragma once
// A listening socket for one incoming data connection at a time (active-mode FTP).

#include "platform/net/TcpClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::net {

class TcpListener {
public:
    TcpListener();
    // Same as listen(localAddress, port).
    explicit TcpListener(const std::string& localAddress, std::uint16_t port = 0);
    ~TcpListener();
    TcpListener(TcpListener&&) noexcept;
    TcpListener& operator=(TcpListener&&) noexcept;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds to `localAddress` (numeric or a name; empty = every address) and `port` (0 lets
    // the system choose) and starts listening. Throws SocketError(Bind) on failure.
    void listen(const std::string& localAddress, std::uint16_t port = 0, int backlog = 1);

    // The bound port and numeric address; 0 / empty when not listening.
    std::uint16_t port() const;
    std::string address() const;
    bool isListening() const;

    // Waits at most `timeoutMs` (kNoTimeout: for ever) for a connection and returns it.
    // Throws TimedOut, or Aborted when close() is called meanwhile from another thread.
    TcpClient accept(int timeoutMs);

    // Stops listening. Safe from any thread; wakes a waiting accept() like TcpClient::close().
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::net
