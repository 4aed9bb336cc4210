// One file either way. Downloads keep kReadsInFlight reads outstanding, so the pipe stays full
// however long the round trip is; uploads are one write at a time (libssh 0.10 has no write
// that returns before the server's answer), in large writes.
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tandrel {

namespace {

// "1,048,576"
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Ends a transfer that could not go on: the user hears why, and the batch stops.
void failed(OpContext& ctx, FileTransferResult& result, const std::string& why) {
    result.failure = why;
    ctx.report.message(why, PaneColor::Red);
    ctx.report.errorBox(why);
    ctx.cancel.request();
}

} // namespace

bool SftpFs::readInto(OpContext& ctx, sftp_file file, int fd, FileTransferResult& result,
                      const TransferProgressFn& progress, std::int64_t expectedSize) {
    SshSession::Awaiting awaiting(ssh_);
    // The size the listing gave spares a round trip per file; the server is asked otherwise.
    std::uint64_t knownEnd = UINT64_MAX;
    if (expectedSize >= 0) {
        knownEnd = static_cast<std::uint64_t>(expectedSize);
    } else if (sftp_attributes attrs = sftp_fstat(file)) {
        if (attrs->flags & SSH_FILEXFER_ATTR_SIZE)
            knownEnd = attrs->size;
        sftp_attributes_free(attrs);
    }
    std::vector<char> buffer(kReadSize);
    struct Request {
        int id;
        std::uint32_t size;
    };
    std::deque<Request> inFlight;
    bool end = false, stop = false, broken = false, diskError = false;
    // Reads go no further than one past the known size, and the last one before it asks for
    // just what is left: a small file costs one round trip for its data and the end together.
    std::uint64_t next = static_cast<std::uint64_t>(result.offset);
    // A server may answer a read with fewer bytes than asked before the end of the file. The
    // reads behind it then start at the wrong offsets: they are drained unused and the
    // pipeline starts again where the data stopped.
    bool realign = false;
    const auto fill = [&] {
        while (!end && !stop && !broken && !realign && (next <= knownEnd || inFlight.empty()) &&
               inFlight.size() < static_cast<std::size_t>(kReadsInFlight)) {
            const std::uint32_t size =
                next < knownEnd ? static_cast<std::uint32_t>(
                                      std::min<std::uint64_t>(kReadSize, knownEnd - next))
                                : kReadSize;
            const int id = sftp_async_read_begin(file, size);
            if (id < 0) {
                broken = true;
                return;
            }
            inFlight.push_back({id, size});
            next += size;
        }
    };
    fill();
    while (!inFlight.empty()) {
        const Request request = inFlight.front();
        inFlight.pop_front();
        const int n = sftp_async_read(file, buffer.data(), request.size, request.id);
        awaiting.renew();
        if (n < 0)
            broken = true;
        if (stop || broken || realign || end) {
            // Every request gets its answer read, or libssh keeps it for ever.
        } else if (n == 0) {
            end = true;
        } else {
            if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
                diskError = true;
                stop = true;
            }
            result.bytes += static_cast<std::uint64_t>(n);
            if (static_cast<std::uint32_t>(n) < request.size)
                realign = true;
            // The file grew since its size was known: read on to its real end.
            if (static_cast<std::uint64_t>(result.offset) + result.bytes > knownEnd)
                knownEnd = UINT64_MAX;
            if (ctx.cancel.requested() || (progress && !progress(result.bytes)))
                stop = true;
        }
        if (inFlight.empty() && realign && !stop && !broken) {
            realign = false;
            next = static_cast<std::uint64_t>(result.offset) + result.bytes;
            sftp_seek64(file, next);
        }
        fill();
    }
    if (diskError)
        failed(ctx, result, "Cannot write to the local file: " + std::string(std::strerror(errno)));
    else if (broken)
        failed(ctx, result, "Transfer broken: " + lastError());
    else if (stop)
        result.failure = "stopped";
    return end && !stop && !broken;
}

FileTransferResult SftpFs::download(OpContext& ctx, const std::string& remotePath,
                                    const std::string& localPath, bool resume,
                                    const TransferProgressFn& progress, std::int64_t expectedSize) {
    FileTransferResult result;
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(remotePath);
    ctx.report.message("open " + p, PaneColor::Blue);
    sftp_file file = sftp_open(sftp_, p.c_str(), O_RDONLY, 0);
    if (!file) {
        const std::string why = lastError();
        ctx.report.message("open " + p + ": " + why, PaneColor::Red);
        ctx.report.errorBox("Cannot read from file '" + remotePath + "': " + why);
        ctx.cancel.request();
        return result;
    }
    struct stat st {};
    const bool append = resume && ::stat(localPath.c_str(), &st) == 0;
    const int fd = ::open(localPath.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0) {
        sftp_close(file);
        ctx.report.errorBox("Cannot create file '" + localPath + "': " + std::strerror(errno));
        ctx.cancel.request();
        return result;
    }
    result.offset = append ? st.st_size : 0;
    sftp_seek64(file, static_cast<std::uint64_t>(result.offset));
    const bool complete = readInto(ctx, file, fd, result, progress, expectedSize);
    ::close(fd);
    sftp_close(file);
    ctx.report.message("read " + grouped(result.bytes) + " bytes", PaneColor::Green);
    ctx.report.message("close", PaneColor::Blue);
    if (complete && expectedSize >= 0 &&
        result.offset + static_cast<std::int64_t>(result.bytes) < expectedSize) {
        failed(ctx, result, "'" + remotePath + "' ended before its announced size");
        return result;
    }
    result.ok = complete;
    return result;
}

bool SftpFs::writeFrom(OpContext& ctx, sftp_file file, int fd, FileTransferResult& result,
                       const TransferProgressFn& progress) {
    SshSession::Awaiting awaiting(ssh_);
    std::vector<char> buffer(kWriteSize);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed(ctx, result, "Cannot read the local file: " + std::string(std::strerror(errno)));
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                sftp_write(file, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w <= 0) {
                failed(ctx, result, "Transfer broken: " + lastError());
                return false;
            }
            awaiting.renew();
            done += w;
        }
        result.bytes += static_cast<std::uint64_t>(n);
        if (ctx.cancel.requested() || (progress && !progress(result.bytes))) {
            result.failure = "stopped";
            return false;
        }
    }
}

FileTransferResult SftpFs::upload(OpContext& ctx, const std::string& localPath,
                                  const std::string& remotePath, bool resume,
                                  std::int64_t remoteSize, const TransferProgressFn& progress) {
    FileTransferResult result;
    const SshSession::Awaiting awaiting(ssh_);
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        ctx.report.errorBox("Cannot find '" + localPath + "'");
        ctx.cancel.request();
        return result;
    }
    const std::string p = cwd_ + lastPart(remotePath);
    result.offset = resume ? std::clamp<std::int64_t>(remoteSize, 0, st.st_size) : 0;
    ctx.report.message("open " + p, PaneColor::Blue);
    sftp_file file = sftp_open(sftp_, p.c_str(), O_WRONLY | O_CREAT | (resume ? 0 : O_TRUNC), 0644);
    if (!file) {
        ::close(fd);
        const std::string why = lastError();
        ctx.report.message("open " + p + ": " + why, PaneColor::Red);
        ctx.report.errorBox("Cannot write '" + p + "': " + why);
        ctx.cancel.request();
        return result;
    }
    sftp_seek64(file, static_cast<std::uint64_t>(result.offset));
    ::lseek(fd, result.offset, SEEK_SET);
    bool complete = writeFrom(ctx, file, fd, result, progress);
    ::close(fd);
    // The server may report a failed write only when the file is closed (a full disk, a quota).
    if (sftp_close(file) != SSH_OK && complete) {
        failed(ctx, result, "Cannot close '" + p + "': " + lastError());
        complete = false;
    }
    ctx.report.message("wrote " + grouped(result.bytes) + " bytes", PaneColor::Green);
    ctx.report.message("close", PaneColor::Blue);
    result.ok = complete;
    return result;
}

} // namespace tandrel
