#include "platform/net/ZeroCopy.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace platform::net::zerocopy {

namespace {

// The pipe holds one transfer block, so one splice pair moves as much as one recv() of the
// copy loop and progress comes at the same pace. The system may cap the size lower
// (/proc/sys/fs/pipe-max-size); the loop copes with any size.
constexpr int kPipeBytes = 256 * 1024;

std::atomic<std::uint64_t> g_moved{0};

// The errors that mean "not on these descriptors" rather than "this transfer failed".
bool refusal(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF || err == ESPIPE ||
           err == EXDEV;
}

Result from(ssize_t n, bool socketSide) {
    if (n > 0) {
        g_moved.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        return {Step::Moved, static_cast<std::size_t>(n)};
    }
    if (n == 0)
        return {Step::End, 0};
    if (socketSide && (errno == EAGAIN || errno == EWOULDBLOCK))
        return {Step::WouldBlock, 0};
    return {refusal(errno) ? Step::Refused : Step::Failed, 0};
}

std::atomic<Mode>& currentMode() {
    static std::atomic<Mode> m = [] {
        const char* v = std::getenv("TANDREL_ZERO_COPY");
        if (!v)
            return Mode::On;
        if (std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0 || std::strcmp(v, "no") == 0)
            return Mode::Off;
        return std::strcmp(v, "always") == 0 ? Mode::Always : Mode::On;
    }();
    return m;
}

} // namespace

Mode mode() {
    return currentMode().load(std::memory_order_relaxed);
}

void setMode(Mode m) {
    currentMode().store(m, std::memory_order_relaxed);
}

bool enabled() {
    return mode() != Mode::Off;
}

void setEnabled(bool on) {
    setMode(on ? Mode::On : Mode::Off);
}

Pipe::Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    // Best effort: a smaller pipe only means more, smaller steps.
    ::fcntl(writeEnd_, F_SETPIPE_SZ, kPipeBytes);
}

Pipe::~Pipe() {
    if (readEnd_ >= 0)
        ::close(readEnd_);
    if (writeEnd_ >= 0)
        ::close(writeEnd_);
}

Result socketToPipe(int socketFd, const Pipe& pipe, std::size_t max) {
    for (;;) {
        const ssize_t n = ::splice(socketFd, nullptr, pipe.writeEnd(), nullptr, max,
                                   SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n < 0 && errno == EINTR)
            continue;
        // Counted once, when the bytes reach the file.
        if (n > 0)
            return {Step::Moved, static_cast<std::size_t>(n)};
        return from(n, true);
    }
}

Result pipeToFile(const Pipe& pipe, int fileFd, std::size_t max) {
    for (;;) {
        const ssize_t n = ::splice(pipe.readEnd(), nullptr, fileFd, nullptr, max, SPLICE_F_MOVE);
        if (n < 0 && errno == EINTR)
            continue;
        return from(n, false);
    }
}

std::size_t drainPipe(const Pipe& pipe, char* buffer, std::size_t capacity) {
    // Non-blocking here: the pipe holds only what socketToPipe put in it.
    const int flags = ::fcntl(pipe.readEnd(), F_GETFL);
    ::fcntl(pipe.readEnd(), F_SETFL, flags | O_NONBLOCK);
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(pipe.readEnd(), buffer + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::fcntl(pipe.readEnd(), F_SETFL, flags);
    return got;
}

Result fileToSocket(int fileFd, int socketFd, std::size_t max) {
    ssize_t n;
    do {
        n = ::sendfile(socketFd, fileFd, nullptr, max);
    } while (n < 0 && errno == EINTR);
    return from(n, true);
}

SigpipeHold::SigpipeHold() {
    sigset_t pipeOnly, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeHold::~SigpipeHold() {
    const int err = errno; // the caller may still be reading the errno of the last call
    sigset_t pending;
    sigpending(&pending);
    if (!alreadyPending_ && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        const timespec zero{};
        ::sigtimedwait(&pipeOnly, nullptr, &zero);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = err;
}

bool prepareTarget(int fileFd) {
    const int flags = ::fcntl(fileFd, F_GETFL);
    if (flags < 0)
        return false;
    if (!(flags & O_APPEND))
        return true;
    return ::lseek(fileFd, 0, SEEK_END) >= 0 && ::fcntl(fileFd, F_SETFL, flags & ~O_APPEND) == 0;
}

std::uint64_t bytesMoved() {
    return g_moved.load(std::memory_order_relaxed);
}

} // namespace platform::net::zerocopy
