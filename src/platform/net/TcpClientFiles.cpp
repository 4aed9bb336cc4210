#include "platform/net/TcpClientState.h"

#include "platform/net/SocketCore.h"
#include "platform/net/ZeroCopy.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// The zero-copy paths for whole files: splice(2) from the socket into a file, sendfile(2) from
// a file into the socket; either falls back to the copy loop where the kernel refuses.

namespace platform::net {

namespace {

// The errors of sendfile(2) that are the connection's; any other is the file's, and the copy
// loop's source meets it again and ends the data as it always did.
bool connectionError(int err) {
    return err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ECONNABORTED ||
           err == ETIMEDOUT || err == ENETDOWN || err == ENETUNREACH || err == EHOSTUNREACH;
}

// A peer on a loopback address, or on the address we reach it from: the same machine.
bool onThisMachine(const std::string& peer, const std::string& local) {
    if (peer.empty())
        return false;
    if (peer == local)
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, peer.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, peer.c_str(), &v6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6); // a mapped IPv4 address arrives here as IPv4 text
}

// What the copy loop continues with after the fast path: its progress counts on from `offset`.
TcpClient::ProgressCallback continuing(const TcpClient::ProgressCallback& progress,
                                       std::uint64_t offset) {
    if (!progress)
        return {};
    return [&progress, offset](std::uint64_t done) { return progress(offset + done); };
}

} // namespace

std::uint64_t TcpClient::receiveToFile(int fileFd, const Sink& sink,
                                       const ProgressCallback& progress) {
    namespace zc = zerocopy;
    if (!zc::enabled() || !zc::prepareTarget(fileFd))
        return receiveTo(sink, progress);
    auto& d = need(impl_);
    std::uint64_t total = 0;
    {
        Call call(d);
        zc::Pipe pipe;
        if (!pipe.ok())
            return receiveTo(sink, progress);
        total = receiveBuffered(*this, d, call, sink, progress);
        if (d.peerClosed)
            return total;
        const int timeout = d.ioTimeoutMs.load();
        for (bool fastPath = true; fastPath;) {
            const zc::Result in = zc::socketToPipe(call.fd(), pipe, kStreamBlock);
            if (in.step == zc::Step::Moved) {
                for (std::size_t left = in.moved; left > 0;) {
                    const zc::Result out = zc::pipeToFile(pipe, fileFd, left);
                    if (out.step == zc::Step::Moved) {
                        left -= out.moved;
                        continue;
                    }
                    // The file refused or failed: the bytes still in the pipe go the slow way.
                    d.block.resize(kStreamBlock);
                    const std::size_t got = zc::drainPipe(pipe, d.block.data(), left);
                    sink(d.block.data(), got);
                    fastPath = false;
                    break;
                }
                total += in.moved;
                afterBlock(*this, call, progress, total);
                continue;
            }
            if (call.aborted())
                throw aborted();
            if (in.step == zc::Step::End) {
                d.peerClosed = true;
                return total;
            }
            if (in.step == zc::Step::WouldBlock) {
                detail::waitReady(d.sock, call.fd(), POLLIN, detail::Deadline(timeout), timeout,
                                  "receiving data");
                continue;
            }
            if (in.step == zc::Step::Failed)
                throw systemError("receiving data failed", errno);
            fastPath = false; // the socket refused splicing; nothing is in the pipe
        }
    }
    return total + receiveTo(sink, continuing(progress, total));
}

std::uint64_t TcpClient::sendFromFile(int fileFd, const Source& source,
                                      const ProgressCallback& progress) {
    namespace zc = zerocopy;
    const zc::Mode mode = zc::mode();
    if (mode == zc::Mode::Off)
        return sendFrom(source, progress);
    auto& d = need(impl_);
    if (mode != zc::Mode::Always) {
        std::string local, peer;
        {
            std::lock_guard lock(d.infoMutex);
            local = d.localAddress;
            peer = d.peerAddress;
        }
        // See ZeroCopy.h: a server on this machine pays for the copy sendfile saves us.
        if (onThisMachine(peer, local))
            return sendFrom(source, progress);
    }
    std::uint64_t total = 0;
    {
        Call call(d);
        const zc::SigpipeHold quiet;
        const int timeout = d.ioTimeoutMs.load();
        for (bool fastPath = true; fastPath;) {
            const zc::Result r = zc::fileToSocket(fileFd, call.fd(), kStreamBlock);
            if (r.step == zc::Step::Moved) {
                total += r.moved;
                if (progress && !progress(total))
                    close();
                if (call.aborted())
                    throw SocketError(SocketErrorKind::Aborted, "the transfer was stopped");
                continue;
            }
            if (r.step == zc::Step::End)
                return total;
            if (call.aborted())
                throw aborted();
            if (r.step == zc::Step::WouldBlock) {
                detail::waitReady(d.sock, call.fd(), POLLOUT, detail::Deadline(timeout), timeout,
                                  "sending");
                continue;
            }
            if (r.step == zc::Step::Failed && connectionError(errno))
                throw systemError("sending failed", errno);
            fastPath = false;
        }
    }
    return total + sendFrom(source, continuing(progress, total));
}

} // namespace platform::net
