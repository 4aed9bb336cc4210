#pragma once
// Blocking TCP client for the FTP control and data connections.
//
// Every operation has a bound in time; a failure of any kind is a SocketError. The socket is
// non-blocking underneath and every wait is a poll(), so time-outs are exact and close() from
// another thread can interrupt a wait (see close()).

#include "platform/net/SocketError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::net {

// The connection states reported to the status callback, named like the engine's handler
// expects them.
enum class Status { hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected };

// "hsResolving", "hsConnecting", ...
const char* statusName(Status status);

inline constexpr int kNoTimeout = -1;
inline constexpr std::size_t kDefaultLineCap = 64 * 1024;

class TcpClient {
public:
    // The text is a short human-readable note ("Resolving ftp.example.org.", "Connected.").
    using StatusCallback = std::function<void(Status, const std::string& text)>;
    // Called after every block with the bytes moved so far by this call. Returning false stops
    // the transfer; so does calling close() from inside it. Either way the transfer throws
    // SocketError(Aborted), because a stopped transfer is incomplete.
    using ProgressCallback = std::function<bool(std::uint64_t bytesSoFar)>;
    // Receives each block; may throw (for example when the disk is full), which ends the
    // transfer with that exception.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    // Fills up to `capacity` bytes and returns how many; 0 means the end of the data.
    using Source = std::function<std::size_t(char* buffer, std::size_t capacity)>;

    TcpClient();
    ~TcpClient(); // closes without status callbacks
    TcpClient(TcpClient&&) noexcept;
    TcpClient& operator=(TcpClient&&) noexcept;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void setStatusCallback(StatusCallback callback);

    // Binds the next connect() to this local address (and port; 0 lets the system choose).
    // An empty address with port 0 removes the binding.
    void setLocalBinding(const std::string& address, std::uint16_t port = 0);

    // Resolves `host` (a name, or a numeric IPv4/IPv6 address, also in brackets: "[::1]") and
    // connects within `timeoutMs` overall (kNoTimeout waits as long as the system does),
    // trying each address the name has, IPv6 and IPv4, in the resolver's order. Closes an open
    // connection first.
    void connect(const std::string& host, std::uint16_t port, int timeoutMs);

    // The next line without its line ending (LF or CR LF). Bytes received after it stay
    // buffered for the next read. Throws on time-out, peer close, or a line longer than
    // `maxLen` bytes.
    std::string readLine(int timeoutMs, std::size_t maxLen = kDefaultLineCap);

    // Up to `capacity` bytes, as soon as any are there (bytes buffered by readLine() first);
    // 0 once the peer has closed. Throws TimedOut when nothing came within `timeoutMs`; a
    // layer above (TLS) can then simply call again.
    std::size_t readSome(char* buffer, std::size_t capacity, int timeoutMs);

    // Tells the peer that nothing more comes from this side (a FIN); reading goes on.
    void shutdownSending();

    // Sends `text` followed by CR LF, all of it, within the I/O time-out.
    void writeLine(const std::string& text);
    // Sends raw bytes, all of them, within the I/O time-out.
    void writeAll(const char* data, std::size_t size);

    // Streams everything the peer sends into `sink` until the peer closes the connection and
    // returns the byte count. Bytes already buffered by readLine() come first.
    std::uint64_t receiveTo(const Sink& sink, const ProgressCallback& progress = {});

    // Sends everything `source` yields and returns the byte count. Does not close.
    std::uint64_t sendFrom(const Source& source, const ProgressCallback& progress = {});

    // receiveTo() into the open file `fileFd`, at its position. Where the system allows it the
    // bytes go from the socket to the file inside the kernel (ZeroCopy.h), a block at a time
    // with `progress` after each; where it refuses, the rest takes receiveTo()'s way through
    // `sink`, which must write to the same file. A failing write on the fast path is left to
    // `sink` too: the bytes in hand go to it and the copy loop goes on, so a full disk is seen
    // exactly as on the copy path.
    std::uint64_t receiveToFile(int fileFd, const Sink& sink,
                                const ProgressCallback& progress = {});
    // sendFrom() out of the open file `fileFd`, from its position; where the system refuses,
    // the rest is read by `source`, which must read the same file. To a peer on this machine
    // it is sendFrom() from the start unless zero-copy is set to Always (ZeroCopy.h).
    std::uint64_t sendFromFile(int fileFd, const Source& source,
                               const ProgressCallback& progress = {});

    // The longest time writeLine/writeAll/receiveTo/sendFrom wait for the socket to make any
    // progress before throwing TimedOut. kNoTimeout waits for ever. Default 60 s.
    void setIoTimeout(int timeoutMs);
    int ioTimeout() const;

    // Closes the connection and reports hsDisconnecting and hsDisconnected.
    //
    // Safe to call from any thread. When another call of this client is blocked in a wait
    // (connect, readLine, receiveTo, ...), close() shuts the socket down, which wakes that
    // call at once; it then throws SocketError(Aborted), releases the descriptor and reports
    // the two statuses on its own thread. Otherwise the descriptor is released and the statuses
    // are reported on the calling thread. Calling close() on a closed client does nothing.
    void close();

    // True between a successful connect (or accept) and close(); false once the peer has
    // been seen closing the connection.
    bool isConnected() const;

    // Numeric addresses ("127.0.0.1", "::1") and ports of the last connection; they stay
    // readable after close(). Empty / 0 before the first connection.
    std::string localAddress() const;
    std::uint16_t localPort() const;
    std::string peerAddress() const;
    std::uint16_t peerPort() const;

    // Only for TcpListener: adopts an accepted, non-blocking descriptor.
    static TcpClient fromAcceptedSocket(int fd);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::net
