#pragma once
// The BIO under TlsClient's SSL object: TLS records travel through a TcpClient, so time-outs,
// stop checks and closes from other threads work as they do for plain connections. Only the
// TLS sources include it.

#include "platform/net/TcpClient.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <openssl/bio.h>
#include <optional>
#include <string>
#include <vector>

namespace platform::tls::detail {

// Big blocks for the data connections: the cipher works a record (16 KiB) at a time, but the
// disk and the socket are called once per block.
inline constexpr std::size_t kBlock = 256 * 1024;

// The bytes of the TLS records on their way through the TcpClient. Reads take what the socket
// has, up to a block, so a record costs no system call of its own; writes gather until the
// TLS layer flushes (the end of a handshake flight, the end of one of our writes).
struct Transport {
    net::TcpClient tcp;
    int readTimeoutMs = 60000;
    // While set, no read waits past it: a handshake that the server trickles one byte at a
    // time, each within the read time-out, still ends in the time it was given.
    std::optional<std::chrono::steady_clock::time_point> until;
    // While set, a read waits in short slices and gives up as soon as this says so.
    std::function<bool()> stop;
    // A SocketError thrown below OpenSSL, kept for the call above it: exceptions must not
    // cross OpenSSL's C frames.
    std::exception_ptr error;
    std::vector<char> in = std::vector<char>(kBlock);
    std::size_t inPos = 0, inEnd = 0;
    std::string out;

    void flush() {
        if (out.empty())
            return;
        std::string pending;
        pending.swap(out);
        out.reserve(pending.capacity());
        tcp.writeAll(pending.data(), pending.size());
    }
    bool hasInput() const { return inPos < inEnd; }
};

// The method of a BIO whose data is a Transport.
BIO_METHOD* transportMethod();

// OpenSSL's queued errors as one line (and the queue emptied).
std::string errorText();

} // namespace platform::tls::detail
