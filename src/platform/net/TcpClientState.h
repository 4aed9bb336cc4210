#pragma once
// What TcpClient's source files share: the connection's state and the bracket around each I/O
// call. Not part of the interface; only TcpClient*.cpp include it.

#include "platform/net/SocketCore.h"
#include "platform/net/SocketError.h"
#include "platform/net/TcpClient.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::net {

struct TcpClient::Impl {
    detail::SharedFd sock;
    std::atomic<int> ioTimeoutMs{60000};
    std::atomic<bool> peerClosed{false};
    std::atomic<bool> established{false}; // false while a connect is still under way

    mutable std::mutex infoMutex; // guards the fields below for readers on other threads
    StatusCallback status;
    std::string bindAddress;
    std::uint16_t bindPort = 0;
    std::string localAddress, peerAddress;
    std::uint16_t localPort = 0, peerPort = 0;

    // Only touched by the thread that runs the I/O calls.
    std::string readBuffer;
    std::size_t readPos = 0;
    std::vector<char> block;

    void report(Status s, const std::string& text) {
        StatusCallback cb;
        {
            std::lock_guard lock(infoMutex);
            cb = status;
        }
        if (cb)
            cb(s, text);
    }

    void reportClosed() {
        report(Status::hsDisconnecting, "Disconnecting.");
        report(Status::hsDisconnected, "Not connected.");
    }

    void resetReadState() {
        readBuffer.clear();
        readPos = 0;
        peerClosed = false;
        established = false;
    }
};

namespace detail {

// Large blocks keep the system-call count low on fast links; the kernel's own buffers are left
// to autotuning, which setting SO_RCVBUF/SO_SNDBUF would switch off.
inline constexpr std::size_t kStreamBlock = 256 * 1024;

inline SocketError aborted() {
    return SocketError(SocketErrorKind::Aborted, "the connection was closed locally");
}

// Brackets one I/O call: keeps the descriptor alive for it and finishes a close that another
// thread asked for meanwhile.
class Call {
public:
    explicit Call(TcpClient::Impl& d) : d_(d), fd_(d.sock.enter()) {}
    ~Call() {
        if (d_.sock.leave()) {
            try {
                d_.reportClosed();
            } catch (...) {
                // A status observer must not turn an unwinding error into terminate().
            }
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    int fd() const { return fd_; }
    bool aborted() const { return d_.sock.closeRequested(); }

private:
    TcpClient::Impl& d_;
    int fd_;
};

TcpClient::Impl& need(const std::unique_ptr<TcpClient::Impl>& impl);
void sendAll(TcpClient::Impl& d, const Call& call, const char* data, std::size_t size);

// What follows every block a receiving call hands to its sink: a progress that says stop
// closes the connection, and a call stopped meanwhile ends the transfer.
void afterBlock(TcpClient& client, const Call& call, const TcpClient::ProgressCallback& progress,
                std::uint64_t total);

// The start of every receiving call: the bytes readLine() read past its line belong to the
// stream and reach the sink before anything else. Returns their count.
std::uint64_t receiveBuffered(TcpClient& client, TcpClient::Impl& d, const Call& call,
                              const TcpClient::Sink& sink,
                              const TcpClient::ProgressCallback& progress);

} // namespace detail

// Only the client's own sources include this header.
using detail::aborted;
using detail::afterBlock;
using detail::Call;
using detail::kStreamBlock;
using detail::need;
using detail::receiveBuffered;
using detail::sendAll;

} // namespace platform::net
