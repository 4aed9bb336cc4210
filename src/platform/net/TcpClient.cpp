/*
 * Implements the TCP client: resolving and connecting with a share of the time for each address,
 * line reads, raw reads, and streamed sends and receives with progress. Every I/O method gets the
 * state through need(), which throws once the client has been moved from, and holds a Call for its
 * whole run, taking the descriptor from call.fd(). The socket is non-blocking, so each loop tries
 * the system call first and waits in waitReady only on EAGAIN. readLine, readSome and receiveTo
 * share readBuffer and readPos, so bytes read past a line go to the next read of any kind.
 */
#include "platform/net/TcpClientState.h"

#include "platform/net/HostName.h"
#include "platform/net/SocketCore.h"
#include "platform/net/ZeroCopy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform::net {

namespace detail {

TcpClient::Impl& need(const std::unique_ptr<TcpClient::Impl>& impl) {
    if (!impl)
        throw SocketError(SocketErrorKind::NotConnected, "the client was moved from");
    return *impl;
}

void sendAll(TcpClient::Impl& d, const Call& call, const char* data, std::size_t size) {
    // The timeout is read once, but each wait gets a fresh Deadline, so it bounds each stall
    // rather than the whole send.
    const int timeout = d.ioTimeoutMs.load();
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE, which systemError maps to
        // PeerClosed, instead of raising SIGPIPE.
        ssize_t n = ::send(call.fd(), data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            detail::waitReady(d.sock, call.fd(), POLLOUT, detail::Deadline(timeout), timeout,
                              "sending");
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A failure that follows a local close is reported as the abort, not as the errno the
        // shutdown caused.
        if (call.aborted())
            throw aborted();
        throw systemError("sending failed", errno);
    }
}

void afterBlock(TcpClient& client, const Call& call, const TcpClient::ProgressCallback& progress,
                std::uint64_t total) {
    // A false from progress closes the client, and the aborted check that follows is what ends the
    // transfer with Aborted.
    if (progress && !progress(total))
        client.close();
    if (call.aborted())
        throw SocketError(SocketErrorKind::Aborted, "the transfer was stopped");
}

std::uint64_t receiveBuffered(TcpClient& client, TcpClient::Impl& d, const Call& call,
                              const TcpClient::Sink& sink,
                              const TcpClient::ProgressCallback& progress) {
    // Bytes left over from readLine go to the sink first, so a line protocol can switch to raw
    // data without losing what was already received.
    if (d.readPos >= d.readBuffer.size())
        return 0;
    const std::size_t n = d.readBuffer.size() - d.readPos;
    sink(d.readBuffer.data() + d.readPos, n);
    d.readBuffer.clear();
    d.readPos = 0;
    // The progress total here is the buffered count alone; receiveTo adds the socket bytes on top
    // of it.
    afterBlock(client, call, progress, n);
    return n;
}

} // namespace detail

namespace {
// How much a line read asks the socket for at a time.
constexpr std::size_t kLineChunk = 16 * 1024;
} // namespace

const char* statusName(Status status) {
    switch (status) {
    case Status::hsResolving:
        return "hsResolving";
    case Status::hsConnecting:
        return "hsConnecting";
    case Status::hsConnected:
        return "hsConnected";
    case Status::hsDisconnecting:
        return "hsDisconnecting";
    case Status::hsDisconnected:
        return "hsDisconnected";
    }
    return "?";
}


TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() = default; // SharedFd releases the descriptor silently

TcpClient::TcpClient(TcpClient&&) noexcept = default;
TcpClient& TcpClient::operator=(TcpClient&&) noexcept = default;

// Wraps a descriptor from accept(). The client counts as established at once, its addresses are
// read immediately, and no status is reported.
TcpClient TcpClient::fromAcceptedSocket(int fd) {
    TcpClient c;
    c.impl_->sock.adopt(fd);
    c.impl_->established = true;
    std::lock_guard lock(c.impl_->infoMutex);
    detail::socketAddresses(fd, c.impl_->localAddress, c.impl_->localPort, &c.impl_->peerAddress,
                            &c.impl_->peerPort);
    return c;
}


void TcpClient::setStatusCallback(StatusCallback callback) {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    d.status = std::move(callback);
}

void TcpClient::setLocalBinding(const std::string& address, std::uint16_t port) {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    d.bindAddress = address;
    d.bindPort = port;
}

void TcpClient::setIoTimeout(int timeoutMs) {
    need(impl_).ioTimeoutMs = timeoutMs;
}
int TcpClient::ioTimeout() const {
    return need(impl_).ioTimeoutMs;
}

void TcpClient::connect(const std::string& hostAsGiven, std::uint16_t port, int timeoutMs) {
    auto& d = need(impl_);
    const std::string host = bareHostName(hostAsGiven);
    // Drops any earlier connection and leftover read bytes before resolving, so nothing of a
    // previous connection survives a reconnect.
    close();
    d.resetReadState();

    // The binding is copied under the lock, so setLocalBinding on another thread cannot change it
    // partway through the connect.
    std::string bindAddress;
    std::uint16_t bindPort;
    {
        std::lock_guard lock(d.infoMutex);
        bindAddress = d.bindAddress;
        bindPort = d.bindPort;
    }

    d.report(Status::hsResolving, "Resolving hostname " + host + ".");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    addrinfo* bindInfo = nullptr;
    // A local address or a port, either one alone, is resolved for binding; AI_PASSIVE with no
    // address gives the wildcard, so port 5000 alone binds any local address on that port.
    if (!bindAddress.empty() || bindPort != 0) {
        addrinfo bh = hints;
        bh.ai_flags |= AI_PASSIVE;
        const std::string bp = std::to_string(bindPort);
        int rc = ::getaddrinfo(bindAddress.empty() ? nullptr : bindAddress.c_str(), bp.c_str(), &bh,
                               &bindInfo);
        if (rc != 0)
            throw SocketError(SocketErrorKind::Bind, "cannot use local address '" + bindAddress +
                                                         "': " + ::gai_strerror(rc));
        hints.ai_family = bindInfo->ai_family; // the peer must be reachable from that address
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> bindGuard(bindInfo, ::freeaddrinfo);

    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        // EAI_SYSTEM means the reason is in errno rather than in the resolver's code.
        std::string why = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        throw SocketError(SocketErrorKind::Resolve, "cannot resolve '" + host + "': " + why);
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);

    const detail::Deadline deadline(timeoutMs);
    std::optional<SocketError> lastError;
    int left = 0;
    // Counts the addresses for the time split below.
    for (addrinfo* ai = found; ai; ai = ai->ai_next)
        ++left;
    for (addrinfo* ai = found; ai; ai = ai->ai_next, --left) {
        // A name with IPv6 and IPv4 addresses: an address that swallows the connect (a broken
        // IPv6 route) may only take its share of the time, so the next one is still tried.
        const int shareMs =
            deadline.unlimited() ? kNoTimeout : std::max(1, deadline.remainingMs() / left);
        // With 4000 ms and two addresses, the first gets 2000 ms. If it uses all of them, the
        // second gets the 2000 ms left; a quick refusal passes its unused time on.
        const detail::Deadline attempt(shareMs);
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          ai->ai_protocol);
        if (fd < 0) {
            lastError = systemError("cannot create a socket", errno);
            continue;
        }
        // Adopting resets the shared descriptor, so a close() from another thread can now reach
        // this attempt.
        d.sock.adopt(fd);
        std::string peerText;
        std::uint16_t peerPortNo = 0;
        detail::describeAddress(*reinterpret_cast<sockaddr_storage*>(ai->ai_addr), peerText,
                                peerPortNo);
        d.report(Status::hsConnecting, "Connecting to " + peerText + ".");
        try {
            Call call(d);
            if (bindInfo) {
                int one = 1;
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
                if (::bind(fd, bindInfo->ai_addr, bindInfo->ai_addrlen) != 0)
                    throw systemError("cannot bind to local address '" + bindAddress + "' port " +
                                          std::to_string(bindPort),
                                      errno);
            }
            if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
                // A non-blocking connect normally returns EINPROGRESS; the outcome is then judged
                // by writability and SO_ERROR.
                if (errno != EINPROGRESS && errno != EINTR)
                    throw systemError("cannot connect to " + host + " port " + service, errno);
                // The wait uses this attempt's share, not the whole deadline.
                detail::waitReady(d.sock, fd, POLLOUT, attempt, timeoutMs,
                                  ("connecting to " + host + " port " + service).c_str());
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                // Writable does not mean connected, since a refusal also wakes poll; SO_ERROR
                // tells them apart, and ECONNREFUSED, for example, becomes Refused.
                if (err != 0)
                    throw systemError("cannot connect to " + host + " port " + service, err);
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one,
                         sizeof one); // command lines go out at once
            {
                std::lock_guard lock(d.infoMutex);
                detail::socketAddresses(fd, d.localAddress, d.localPort, &d.peerAddress,
                                        &d.peerPort);
            }
        } catch (const SocketError& e) {
            if (e.kind() == SocketErrorKind::Aborted)
                throw; // Call has released the socket and reported the close
            if (e.kind() == SocketErrorKind::NotConnected)
                throw aborted(); // closed by another thread before the attempt began
            // Releases this attempt's descriptor before the next address is tried.
            d.sock.discard();
            lastError = e;
            if (e.kind() == SocketErrorKind::Bind)
                break; // no other address would bind better
            if (e.kind() == SocketErrorKind::TimedOut && deadline.remainingMs() == 0)
                break; // the time is spent
            continue;
        }
        d.established = true;
        d.report(Status::hsConnected, "Connected.");
        return;
    }
    // Reached when every address failed or the loop broke off: the last error is rethrown, and
    // with no error recorded the result is Resolve.
    d.reportClosed();
    if (lastError)
        throw *lastError;
    throw SocketError(SocketErrorKind::Resolve, "no address found for '" + host + "'");
}

std::string TcpClient::readLine(int timeoutMs, std::size_t maxLen) {
    auto& d = need(impl_);
    Call call(d);
    const detail::Deadline deadline(timeoutMs);
    std::string& buf = d.readBuffer;
    // Scanning resumes past the bytes already searched, so a long line is not searched again from
    // its start after each recv.
    std::size_t scanFrom = d.readPos;
    auto tooLong = [&] {
        buf.clear();
        d.readPos = 0;
        return SocketError(SocketErrorKind::LineTooLong,
                           "received a line longer than " + std::to_string(maxLen) + " bytes");
    };
    for (;;) {
        const std::size_t lf = buf.find('\n', scanFrom);
        if (lf != std::string::npos) {
            std::size_t end = lf;
            // A CR is dropped only when it lies inside this line, so a bare "\n" gives "" and
            // "ab\r\n" gives "ab".
            if (end > d.readPos && buf[end - 1] == '\r')
                --end;
            // maxLen counts the line without its CR LF: with maxLen 3, "abc\r\n" passes and
            // "abcd\n" fails.
            if (end - d.readPos > maxLen)
                throw tooLong();
            std::string line = buf.substr(d.readPos, end - d.readPos);
            d.readPos = lf + 1;
            // The buffer is emptied once it is fully consumed, or compacted once readPos reaches
            // 16 KiB, so it stays bounded across many short lines.
            if (d.readPos == buf.size()) {
                buf.clear();
                d.readPos = 0;
            } else if (d.readPos >= kLineChunk) {
                buf.erase(0, d.readPos);
                d.readPos = 0;
            }
            return line;
        }
        scanFrom = buf.size();
        // The bytes so far may still end in the CR of a CR LF that has not arrived yet.
        const std::size_t pending = buf.size() - d.readPos;
        // With maxLen 3, the four pending bytes "abc\r" wait for their LF, "abcd" is already too
        // long, and five pending bytes without a LF always fail.
        if (pending > maxLen + 1 || (pending == maxLen + 1 && buf.back() != '\r'))
            throw tooLong();

        const std::size_t old = buf.size();
        // Grows by one chunk and shrinks back to what recv delivered, so a failed recv leaves no
        // stray bytes behind.
        buf.resize(old + kLineChunk);
        ssize_t n = ::recv(call.fd(), buf.data() + old, kLineChunk, 0);
        buf.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n > 0)
            continue;
        // Checked before n == 0, because a local shutdown also makes recv return 0, and that must
        // read as Aborted, not as the peer closing.
        if (call.aborted())
            throw aborted();
        if (n == 0) {
            // Marks the connection as finished, so isConnected turns false and receiveTo returns
            // at once.
            d.peerClosed = true;
            throw SocketError(SocketErrorKind::PeerClosed,
                              pending > 0 ? "the connection was closed in the middle of a line"
                                          : "the connection was closed by the peer");
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            detail::waitReady(d.sock, call.fd(), POLLIN, deadline, timeoutMs, "waiting for a line");
        else if (errno != EINTR)
            throw systemError("receiving failed", errno);
    }
}

std::size_t TcpClient::readSome(char* buffer, std::size_t capacity, int timeoutMs) {
    auto& d = need(impl_);
    Call call(d);
    // Leftover bytes are returned first without touching the socket, even when they are fewer than
    // capacity.
    if (d.readPos < d.readBuffer.size()) {
        const std::size_t n = std::min(capacity, d.readBuffer.size() - d.readPos);
        std::memcpy(buffer, d.readBuffer.data() + d.readPos, n);
        d.readPos += n;
        if (d.readPos == d.readBuffer.size()) {
            d.readBuffer.clear();
            d.readPos = 0;
        }
        return n;
    }
    const detail::Deadline deadline(timeoutMs);
    for (;;) {
        ssize_t n = ::recv(call.fd(), buffer, capacity, 0);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (call.aborted())
            throw aborted();
        if (n == 0) {
            d.peerClosed = true;
            // An orderly close returns 0 rather than throwing, unlike readLine.
            return 0;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            detail::waitReady(d.sock, call.fd(), POLLIN, deadline, timeoutMs, "receiving");
        else if (errno != EINTR)
            throw systemError("receiving failed", errno);
    }
}

void TcpClient::shutdownSending() {
    auto& d = need(impl_);
    // Half-closes the connection: the peer reads end of stream while this side can still receive.
    Call call(d);
    ::shutdown(call.fd(), SHUT_WR);
}

void TcpClient::writeLine(const std::string& text) {
    auto& d = need(impl_);
    Call call(d);
    std::string line;
    line.reserve(text.size() + 2);
    line += text;
    // Every line ends in CR LF, the form that readLine strips.
    line += "\r\n";
    sendAll(d, call, line.data(), line.size());
}

void TcpClient::writeAll(const char* data, std::size_t size) {
    auto& d = need(impl_);
    Call call(d);
    sendAll(d, call, data, size);
}


std::uint64_t TcpClient::receiveTo(const Sink& sink, const ProgressCallback& progress) {
    auto& d = need(impl_);
    Call call(d);
    std::uint64_t total = receiveBuffered(*this, d, call, sink, progress);
    // After the peer has closed, only the buffered bytes are delivered and the socket is not read
    // again.
    if (d.peerClosed)
        return total;
    d.block.resize(kStreamBlock);
    // As in sendAll, each wait gets a fresh deadline of ioTimeout, so it bounds a stall, not the
    // transfer.
    const int timeout = d.ioTimeoutMs.load();
    for (;;) {
        ssize_t n = ::recv(call.fd(), d.block.data(), d.block.size(), 0);
        if (n > 0) {
            sink(d.block.data(), static_cast<std::size_t>(n));
            total += static_cast<std::uint64_t>(n);
            // Progress gets the running total, buffered bytes included.
            afterBlock(*this, call, progress, total);
            continue;
        }
        if (call.aborted())
            throw aborted();
        if (n == 0) {
            d.peerClosed = true;
            return total;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            detail::waitReady(d.sock, call.fd(), POLLIN, detail::Deadline(timeout), timeout,
                              "receiving data");
        else if (errno != EINTR)
            throw systemError("receiving data failed", errno);
    }
}

std::uint64_t TcpClient::sendFrom(const Source& source, const ProgressCallback& progress) {
    auto& d = need(impl_);
    Call call(d);
    d.block.resize(kStreamBlock);
    std::uint64_t total = 0;
    for (;;) {
        // A source that returns 0 ends the transfer; this method sends the peer no end mark, which
        // takes shutdownSending or close.
        const std::size_t n = source(d.block.data(), d.block.size());
        if (n == 0)
            return total;
        sendAll(d, call, d.block.data(), n);
        total += n;
        // As in afterBlock, a false from progress closes the connection, and the check below turns
        // that into Aborted.
        if (progress && !progress(total))
            close();
        if (call.aborted())
            throw SocketError(SocketErrorKind::Aborted, "the transfer was stopped");
    }
}

void TcpClient::close() {
    // Unlike the methods that go through need(), this one does not throw on a moved-from client.
    if (!impl_)
        return;
    // A deferred close is reported by the call that finishes it.
    if (impl_->sock.close() == detail::SharedFd::CloseResult::Released)
        impl_->reportClosed();
}

bool TcpClient::isConnected() const {
    // All four must hold, so a failed or never-made connect, a pending local close, or a peer
    // close each gives false.
    return impl_ && impl_->established && impl_->sock.isOpen() && !impl_->peerClosed;
}

std::string TcpClient::localAddress() const {
    // Read under infoMutex because connect writes these fields under the same lock.
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.localAddress;
}

std::uint16_t TcpClient::localPort() const {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.localPort;
}

std::string TcpClient::peerAddress() const {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.peerAddress;
}

std::uint16_t TcpClient::peerPort() const {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.peerPort;
}

} // namespace platform::net
