#pragma once
// The one exception type of the network layer. Callers that need to react to a lost or broken
// connection catch exactly this, so nothing else may be thrown for a socket-level failure.

#include <stdexcept>
#include <string>

namespace platform::net {

enum class SocketErrorKind {
    Resolve,      // the host name could not be resolved
    Refused,      // the peer refused the connection
    Unreachable,  // no route, network down, host unreachable
    TimedOut,     // a connect, read, write or accept did not finish in time
    PeerClosed,   // the peer closed the connection while a line or data was expected
    LineTooLong,  // a received line exceeded the caller's cap
    Aborted,      // close() was called locally, or a progress callback asked to stop
    NotConnected, // the operation needs an open connection
    Bind,         // the local address or port could not be bound / listened on
    Io,           // any other system error
};

class SocketError : public std::runtime_error {
public:
    SocketError(SocketErrorKind kind, const std::string& message, int sysError = 0);

    SocketErrorKind kind() const noexcept { return kind_; }
    // The errno value behind the failure, or 0 when there was none (time-out, closed by peer).
    int sysError() const noexcept { return sysError_; }

private:
    SocketErrorKind kind_;
    int sysError_;
};

// Builds the error for a failed system call: the kind is derived from errno.
SocketError systemError(const std::string& what, int err);

} // namespace platform::net
