/*
 * Maps errno values onto the error kinds that callers of the network layer switch on, keeping the
 * raw number and the system's message text.
 */
#include "platform/net/SocketError.h"

#include <cerrno>
#include <cstring>

namespace platform::net {

SocketError::SocketError(SocketErrorKind kind, const std::string& message, int sysError)
    : std::runtime_error(message), kind_(kind), sysError_(sysError) {}

SocketError systemError(const std::string& what, int err) {
    // Any errno not listed below, EINTR and EAGAIN included, stays Io.
    SocketErrorKind kind = SocketErrorKind::Io;
    switch (err) {
    case ECONNREFUSED:
        kind = SocketErrorKind::Refused;
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        kind = SocketErrorKind::Unreachable;
        break;
    case ETIMEDOUT:
        kind = SocketErrorKind::TimedOut;
        break;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
        kind = SocketErrorKind::PeerClosed;
        break;
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case EACCES:
        kind = SocketErrorKind::Bind;
        break;
    case ENOTCONN:
        kind = SocketErrorKind::NotConnected;
        break;
    default:
        break;
    }
    // The message is the caller's words followed by the system's text for err, as in "receiving
    // failed: " plus that text.
    return SocketError(kind, what + ": " + std::strerror(err), err);
}

} // namespace platform::net
