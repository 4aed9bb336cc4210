/*
 * Implements descriptor sharing, deadline arithmetic, the readiness wait and address formatting. A
 * call on the descriptor is bracketed by enter() and leave(). close() from any thread either
 * releases the descriptor at once or, while calls run, shuts the socket down and leaves the
 * release to the last leave(). waitReady checks the close flag before and after each poll, so a
 * shutdown that wakes poll ends in Aborted rather than in an error.
 */
#include "platform/net/SocketCore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace platform::net::detail {

SharedFd::~SharedFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SharedFd::adopt(int fd) {
    std::lock_guard lock(mutex_);
    fd_ = fd;
    busy_ = 0;
    // A freshly adopted descriptor starts with no calls inside it and no pending close.
    closeRequested_.store(false, std::memory_order_release);
}

int SharedFd::enter() {
    std::lock_guard lock(mutex_);
    if (closeRequested_.load(std::memory_order_relaxed))
        throw SocketError(SocketErrorKind::Aborted, "the connection was closed locally");
    if (fd_ < 0)
        throw SocketError(SocketErrorKind::NotConnected, "not connected");
    ++busy_;
    return fd_;
}

bool SharedFd::leave() {
    std::lock_guard lock(mutex_);
    // Only the last call out finishes a deferred close. When busy_ goes from 2 to 1 nothing
    // happens; when it goes from 1 to 0 with the flag set, the number is closed and the flag
    // cleared, so a later adopt or close sees a plain closed descriptor.
    if (--busy_ > 0 || !closeRequested_.load(std::memory_order_relaxed) || fd_ < 0)
        return false;
    ::close(fd_);
    fd_ = -1;
    closeRequested_.store(false, std::memory_order_release);
    return true;
}

SharedFd::CloseResult SharedFd::close() {
    std::lock_guard lock(mutex_);
    // A close that is already pending counts as not open, so a second close() neither shuts the
    // socket down again nor reports twice.
    if (fd_ < 0 || closeRequested_.load(std::memory_order_relaxed))
        return CloseResult::NotOpen;
    if (busy_ > 0) {
        closeRequested_.store(true, std::memory_order_release);
        ::shutdown(fd_, SHUT_RDWR);
        return CloseResult::Deferred;
    }
    ::close(fd_);
    fd_ = -1;
    return CloseResult::Released;
}

void SharedFd::discard() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    busy_ = 0;
    closeRequested_.store(false, std::memory_order_release);
}

bool SharedFd::isOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && !closeRequested_.load(std::memory_order_relaxed);
}

Deadline::Deadline(int timeoutMs)
    : timeoutMs_(timeoutMs), end_(std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}

int Deadline::remainingMs() const {
    if (timeoutMs_ < 0)
        return -1;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void waitReady(const SharedFd& owner, int fd, short events, const Deadline& deadline, int timeoutMs,
               const char* what) {
    for (;;) {
        if (owner.closeRequested())
            throw SocketError(SocketErrorKind::Aborted, "the connection was closed locally");
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, deadline.remainingMs());
        if (owner.closeRequested())
            throw SocketError(SocketErrorKind::Aborted, "the connection was closed locally");
        if (r > 0)
            return;
        if (r == 0)
            throw SocketError(SocketErrorKind::TimedOut, std::string(what) + " timed out after " +
                                                             std::to_string(timeoutMs) + " ms");
        // EINTR restarts the poll with the time still left; any other failure becomes a typed
        // error.
        if (errno != EINTR)
            throw systemError(std::string(what) + " failed", errno);
    }
}

void describeAddress(const sockaddr_storage& address, std::string& text, std::uint16_t& port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr))
            ::inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], buf, sizeof buf);
        else
            ::inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
        port = ntohs(a.sin6_port);
    } else {
        port = 0;
    }
    // An unknown family leaves buf zeroed, so text becomes empty.
    text = buf;
}

void socketAddresses(int fd, std::string& local, std::uint16_t& localPort, std::string* peer,
                     std::uint16_t* peerPort) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        describeAddress(a, local, localPort);
    if (peer && peerPort) {
        a = {};
        len = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            describeAddress(a, *peer, *peerPort);
    }
}

} // namespace platform::net::detail
