/*
 * Opens a passive socket on a resolved local address and hands out incoming connections as
 * TcpClient objects. listen() resolves the address, creates a non-blocking socket, binds and
 * listens, then records the bound address and port. accept() keeps the descriptor entered in the
 * SharedFd while it loops over accept4() and poll-based waits. A close() from another thread wakes
 * that wait and makes accept() throw Aborted.
 */
#include "platform/net/TcpListener.h"

#include "platform/net/SocketCore.h"

#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

// sock is shared between accept() and close() on different threads; infoMutex guards address and
// port for readers elsewhere.
struct TcpListener::Impl {
    detail::SharedFd sock;
    mutable std::mutex infoMutex;
    std::string address;
    std::uint16_t port = 0;
};

namespace {

// impl_ is null only after a move, so any use of a moved-from listener throws NotConnected.
TcpListener::Impl& need(const std::unique_ptr<TcpListener::Impl>& impl) {
    if (!impl)
        throw SocketError(SocketErrorKind::NotConnected, "the listener was moved from");
    return *impl;
}

} // namespace

TcpListener::TcpListener() : impl_(std::make_unique<Impl>()) {}

TcpListener::TcpListener(const std::string& localAddress, std::uint16_t port) : TcpListener() {
    listen(localAddress, port);
}

TcpListener::~TcpListener() = default;
TcpListener::TcpListener(TcpListener&&) noexcept = default;
TcpListener& TcpListener::operator=(TcpListener&&) noexcept = default;

void TcpListener::listen(const std::string& localAddress, std::uint16_t port, int backlog) {
    auto& d = need(impl_);
    // Closing first lets a repeated listen() replace the old socket instead of leaking it.
    close();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // With a null node, AI_PASSIVE yields the wildcard address; AI_NUMERICSERV skips service-name
    // lookup for the port string.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(localAddress.empty() ? nullptr : localAddress.c_str(), service.c_str(),
                           &hints, &found);
    if (rc != 0)
        throw SocketError(SocketErrorKind::Bind,
                          "cannot use local address '" + localAddress + "': " + ::gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);

    int fd =
        ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (fd < 0)
        throw systemError("cannot create a socket", errno);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
        // errno is saved because close() may overwrite it.
        const int err = errno;
        ::close(fd);
        throw systemError("cannot listen on '" + localAddress + "' port " + service, err);
    }
    d.sock.adopt(fd);
    std::lock_guard lock(d.infoMutex);
    // Reading the address back gives the real port when 0 asked the system to choose.
    detail::socketAddresses(fd, d.address, d.port, nullptr, nullptr);
}

std::uint16_t TcpListener::port() const {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.port;
}

std::string TcpListener::address() const {
    auto& d = need(impl_);
    std::lock_guard lock(d.infoMutex);
    return d.address;
}

bool TcpListener::isListening() const {
    return impl_ && impl_->sock.isOpen();
}

TcpClient TcpListener::accept(int timeoutMs) {
    auto& d = need(impl_);
    const int fd = d.sock.enter();
    // Releases the enter() on every exit, including throws.
    struct Leave {
        detail::SharedFd& s;
        ~Leave() { s.leave(); }
    } leave{d.sock};
    // One deadline for the whole loop, so retries never extend timeoutMs.
    const detail::Deadline deadline(timeoutMs);
    for (;;) {
        int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0)
            return TcpClient::fromAcceptedSocket(c);
        if (d.sock.closeRequested())
            throw SocketError(SocketErrorKind::Aborted, "the listener was closed");
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            detail::waitReady(d.sock, fd, POLLIN, deadline, timeoutMs,
                              "waiting for an incoming connection");
        else if (errno != EINTR && errno != ECONNABORTED)
            throw systemError("accepting a connection failed", errno);
    }
}

void TcpListener::close() {
    if (impl_)
        impl_->sock.close();
}

} // namespace platform::net
