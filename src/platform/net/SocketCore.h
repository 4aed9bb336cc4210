#pragma once
// Internals shared by TcpClient and TcpListener; not part of the public interface.

#include "platform/net/SocketError.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>

namespace platform::net::detail {

// A descriptor that one thread uses while any thread may close it.
//
// The descriptor number must never be released while a call is inside poll()/recv() on it:
// the number could be reused by an unrelated open() and the blocked call would then act on the
// wrong file. So a close that arrives during a call only shuts the socket down (which wakes the
// call) and leaves the release to the call when it unwinds.
class SharedFd {
public:
    enum class CloseResult { NotOpen, Deferred, Released };

    SharedFd() = default;
    SharedFd(const SharedFd&) = delete;
    SharedFd& operator=(const SharedFd&) = delete;
    ~SharedFd();

    void adopt(int fd);
    // Marks a call as running on the descriptor and returns it; throws when closed.
    int enter();
    // Ends a call; true when it released a descriptor whose close was deferred to it.
    bool leave();
    CloseResult close();
    // Releases without the deferred-close protocol; for a socket no other thread has seen yet.
    void discard();

    bool closeRequested() const { return closeRequested_.load(std::memory_order_acquire); }
    bool isOpen() const;

private:
    mutable std::mutex mutex_;
    int fd_ = -1;
    int busy_ = 0;
    std::atomic<bool> closeRequested_{false};
};

// Milliseconds left until a deadline, in the form poll() wants (-1 = no limit).
class Deadline {
public:
    explicit Deadline(int timeoutMs);
    int remainingMs() const;
    bool unlimited() const { return timeoutMs_ < 0; }

private:
    int timeoutMs_;
    std::chrono::steady_clock::time_point end_;
};

// Waits until the socket is ready for `events`. Throws Aborted when a close was requested,
// TimedOut with "<what> timed out after N ms" when the deadline passes.
void waitReady(const SharedFd& owner, int fd, short events, const Deadline& deadline, int timeoutMs,
               const char* what);

// "127.0.0.1" / "::1" (an IPv4-mapped IPv6 address is shown as IPv4) and the port.
void describeAddress(const sockaddr_storage& address, std::string& text, std::uint16_t& port);
void socketAddresses(int fd, std::string& local, std::uint16_t& localPort, std::string* peer,
                     std::uint16_t* peerPort);

} // namespace platform::net::detail
