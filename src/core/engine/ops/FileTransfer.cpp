/*
 * Moves one file between the local disk and the server over a data connection from DataChannel:
 * RETR into a local file, STOR or APPE out of one. Each function checks the local side, opens the
 * channel, streams the bytes with a progress callback that also watches cancel, closes the stream
 * and then reads the server's final reply, which judge turns into ok or a failure text. Problems
 * the user must act on show an error box and request cancel. An unsafe connection only marks the
 * result skipped. Resuming sets an offset: a download appends from the local file's size, and an
 * upload reads from the remote size.
 */
#include "core/engine/ops/FileTransfer.h"

#include "core/engine/DataChannel.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/UniqueFd.h"
#include "shared/Trace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;
using Outcome = DataConnection::Outcome;

namespace {

// Passed to finish on the paths that end a transfer early, in place of the wait finish uses after
// a completed transfer.
constexpr int kLateReplyMs = DataChannel::kLateReplyMs;

// Called after each block: cancel is checked first, then the caller's progress function, which
// stops the transfer by returning false; with no progress function only cancel stops it.
bool keepGoing(FtpContext& ctx, const TransferProgressFn& progress, std::uint64_t done) {
    if (ctx.cancel.requested()) {
        debugTrace("onWork: Cancel detected!");
        return false;
    }
    return !progress || progress(done);
}

// Writes a block to the local file; false when the disk took less than all of it.
bool writeAll(int fd, const char* bytes, std::size_t n) {
    // write may take fewer bytes than asked, so the rest is written again, and an EINTR retries
    // the call; a zero or negative return is what downloadFile reports as a full disk.
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Success is the server's 2xx and, where the size is known, every byte of it.
void judge(FileTransferResult& result, std::int64_t expectedSize) {
    // reached counts from the resume offset: resuming at 600 and receiving 400 bytes reaches 1000,
    // which satisfies an expected size of 1000.
    const std::uint64_t reached = static_cast<std::uint64_t>(result.offset) + result.bytes;
    if (!result.reply.positive()) {
        result.failure = result.reply.empty()
                             ? std::string("the server sent no final reply")
                             : "the server answered \"" + result.reply.lines.back() + "\"";
    } else if (expectedSize >= 0 && reached < static_cast<std::uint64_t>(expectedSize)) {
        result.failure =
            std::to_string(reached) + " of " + std::to_string(expectedSize) + " bytes arrived";
    } else {
        result.ok = true;
    }
}

} // namespace

FileTransferResult downloadFile(FtpContext& ctx, const std::string& remotePath,
                                const std::string& localPath, bool resume,
                                const TransferProgressFn& progress, std::int64_t expectedSize) {
    debugTrace("CSockDownload");
    FileTransferResult result;
    struct stat st {};
    const bool exists = ::stat(localPath.c_str(), &st) == 0;
    // With resume and an existing file, the offset is the file's current size; with no file there,
    // resume quietly becomes a fresh download from 0.
    if (resume && exists) {
        result.offset = st.st_size;
    } else if (exists && ::access(localPath.c_str(), W_OK) != 0) {
        // The file is replaced only once the server has agreed to send it; here we only make
        // sure that we will be able to.
        ctx.report.errorBox("Cannot copy" + localPath +
                            ": It is being used by another person or program.\r\n\r\n"
                            "Close any programs that might be using the file and try again.");
        ctx.cancel.request();
        return result;
    }
    const bool append = resume && exists;

    DataChannel channel(ctx);
    DataRequest request;
    request.command = "RETR " + remotePath;
    // -1 asks for no restart; when appending, the server is asked to start at the local file's
    // size.
    request.restAt = append ? result.offset : -1;
    request.portFailed = "PORT command failed, cannot Download.";
    request.acceptTimeout = "Server timed out!";
    DataConnection data = channel.open(request);
    result.reply = data.reply;
    // An unsafe connection leaves failure empty, so the caller sees a skip rather than a failed
    // transfer.
    result.skipped = data.outcome == Outcome::Unsafe;
    // A refused RETR ends the batch: cancel is requested after the box, not only this file.
    if (data.outcome == Outcome::Refused) {
        ctx.report.errorBox("Cannot read from file '" + remotePath +
                            "' Make sure that you have permissions to perform this action.");
        ctx.cancel.request();
        return result;
    }
    if (data.outcome != Outcome::Open) {
        if (!result.skipped)
            result.failure = "no data connection came about";
        return result;
    }

    UniqueFd file;
    // O_APPEND continues a resumed file; O_TRUNC empties an old one so no stale bytes remain past
    // the new end.
    file.fd = ::open(localPath.c_str(),
                     O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (file.fd < 0) {
        ctx.report.errorBox("Cannot create file file '" + localPath +
                            "' Make sure that you have permissions to perform this action.");
        ctx.cancel.request();
        // The stream is closed and the late reply read, so the control connection is in step for
        // the next command.
        data.stream->close();
        ctx.finish(kLateReplyMs);
        return result;
    }

    bool diskFull = false;
    try {
        // After a failed write the sink stops writing and the progress callback returns false,
        // ending the receive; result.bytes is kept current so a thrown error still leaves the
        // count received.
        result.bytes = data.stream->receiveToFile(
            file.fd,
            [&](const char* bytes, std::size_t n) {
                if (!diskFull && !writeAll(file.fd, bytes, n))
                    diskFull = true;
            },
            [&](std::uint64_t done) {
                result.bytes = done;
                return !diskFull && keepGoing(ctx, progress, done);
            });
    } catch (const SocketError& e) {
        debugTrace(std::string("CSockDownload data: ") + e.what());
        // When the disk had already failed, the socket error falls through to the disk-full report
        // below instead.
        if (!diskFull) {
            // The file keeps what arrived; a later resume completes it.
            file.closeNow();
            data.stream->close();
            result.failure = std::string("the data connection failed (") + e.what() + ")";
            result.reply = ctx.finish(kLateReplyMs);
            return result;
        }
    }
    data.stream->close();
    // A failing close can mean buffered data never reached the disk, so it is treated like a
    // failed write.
    if (!file.closeNow())
        diskFull = true;
    if (diskFull) {
        ctx.report.errorBox("Disk full writing '" + localPath +
                            "'. Free up some diskspace and try again.");
        ctx.cancel.request();
        result.reply = ctx.finish(kLateReplyMs);
        return result;
    }
    // Only a completed receive waits the full time for the final reply, which judge then checks
    // against expectedSize.
    result.reply = ctx.finish();
    judge(result, expectedSize);
    return result;
}

FileTransferResult uploadFile(FtpContext& ctx, const std::string& localPath,
                              const std::string& remotePath, bool resume, std::int64_t remoteSize,
                              const TransferProgressFn& progress) {
    debugTrace("CsockUpload");
    FileTransferResult result;
    const std::string localName = nameOf(localPath);
    // APPE continues at the remote size, so the local file is read from that same offset.
    result.offset = resume ? remoteSize : 0;

    UniqueFd file;
    // Active mode opens the file before the command is sent, through beforeActiveCommand; passive
    // mode opens it once the connection is up.
    auto openLocal = [&](const char* what) {
        file.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0 || (result.offset > 0 && ::lseek(file.fd, result.offset, SEEK_SET) < 0)) {
            ctx.report.errorBox("Cannot transfer " + localName + what);
            ctx.cancel.request();
            return false;
        }
        return true;
    };

    DataChannel channel(ctx);
    DataRequest request;
    // Only the name is sent: the server's current folder decides where the file lands.
    request.command = (resume ? "APPE " : "STOR ") + nameOf(remotePath);
    request.portFailed = "PORT command failed, cannot upload.";
    request.acceptTimeout = "Server Timed out!";
    request.beforeActiveCommand = [&] { return openLocal(": Cannot find the specified file."); };
    DataConnection data = channel.open(request);
    result.reply = data.reply;
    result.skipped = data.outcome == Outcome::Unsafe;
    if (data.outcome == Outcome::Refused) {
        ctx.report.errorBox("Cannot transfer " + localName + ": Access denied.");
        ctx.cancel.request();
        return result;
    }
    if (data.outcome != Outcome::Open) {
        if (!result.skipped)
            result.failure = "no data connection came about";
        return result;
    }
    if (data.passive && !openLocal(": Cannot find/open the specified file.")) {
        // The server waits for data that will not come; closing the connection tells it.
        data.stream->close();
        ctx.finish(kLateReplyMs);
        return result;
    }
    try {
        result.bytes = data.stream->sendFromFile(
            file.fd,
            [&](char* buffer, std::size_t capacity) -> std::size_t {
                for (;;) {
                    const ssize_t r = ::read(file.fd, buffer, capacity);
                    if (r < 0 && errno == EINTR)
                        continue;
                    return r > 0 ? static_cast<std::size_t>(r) : 0;
                }
            },
            [&](std::uint64_t done) {
                result.bytes = done;
                return keepGoing(ctx, progress, done);
            });
    } catch (const SocketError& e) {
        debugTrace(std::string("CsockUpload data: ") + e.what());
        data.stream->close();
        result.failure = std::string("the data connection failed (") + e.what() + ")";
        result.reply = ctx.finish(kLateReplyMs);
        return result;
    }
    data.stream->close();
    // What the file held when it was opened is what must have gone over.
    struct stat st {};
    // If fstat fails, -1 leaves the server's reply as the only test; otherwise an APPE from 300 of
    // an 800-byte file must reach 300 plus 500 bytes.
    const std::int64_t localSize = ::fstat(file.fd, &st) == 0 ? st.st_size : -1;
    file.closeNow();
    result.reply = ctx.finish();
    judge(result, localSize);
    return result;
}

} // namespace tandrel
