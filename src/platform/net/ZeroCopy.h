#pragma once
// The Linux calls that move file data between a socket and a file inside the kernel: splice(2)
// for socket -> pipe -> file, sendfile(2) for file -> socket. Each wrapper makes one attempt
// and says what happened; the loops, waits and progress belong to TcpClient.
//
// The calls are refused on some files (a character device, a file opened for appending on
// older kernels, a file system without splice support) and can be switched off with
// TANDREL_ZERO_COPY=off in the environment, read once; the caller then uses its ordinary
// read/write loop.
//
// Uploads to a server on this machine take the read/write loop too, unless
// TANDREL_ZERO_COPY=always. sendfile(2) saves the sender its copy by handing the server the
// file's page-cache pages, which the server then has to copy out of memory itself; when the
// server runs on the same processors that moves work onto it rather than saving any, and the
// server, not the client, sets the pace. On loopback that made sendfile uploads 10-20% slower
// than the copy loop while the client's own processor time fell from 0.3-0.4 s to 0.1 s per
// GiB. Downloads are not affected: there the server's pages are copied into our file once
// either way.

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform::net::zerocopy {

enum class Mode {
    Off,    // TANDREL_ZERO_COPY is "off", "0" or "no"
    On,     // the default: everywhere but uploads to a server on this machine
    Always, // TANDREL_ZERO_COPY=always: uploads to this machine too (tests, benchmarks)
};
Mode mode();
// For benchmarks and tests that measure or exercise each path in one process.
void setMode(Mode m);

// mode() != Mode::Off.
bool enabled();
// Off or On.
void setEnabled(bool on);

enum class Step {
    Moved,      // `moved` bytes went over
    End,        // the source has no more data (peer closed / end of file)
    WouldBlock, // the socket is not ready; wait and try again
    Refused,    // the call cannot be used on these descriptors; use the copy loop
    Failed,     // a real error; errno is kept
};

struct Result {
    Step step;
    std::size_t moved = 0;
};

// A pipe sized for one transfer block. Closed by the destructor.
class Pipe {
public:
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return readEnd_ >= 0; }
    int readEnd() const { return readEnd_; }
    int writeEnd() const { return writeEnd_; }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

// Socket -> pipe, up to `max` bytes, without blocking.
Result socketToPipe(int socketFd, const Pipe& pipe, std::size_t max);
// Pipe -> file at the file's position, up to `max` bytes (blocks on the file as write() does).
Result pipeToFile(const Pipe& pipe, int fileFd, std::size_t max);
// Whatever is still in the pipe, read out into `buffer`; returns the byte count.
std::size_t drainPipe(const Pipe& pipe, char* buffer, std::size_t capacity);
// File (from its position, which advances) -> socket, up to `max` bytes, without blocking.
// Call it only while a SigpipeHold lives on the calling thread.
Result fileToSocket(int fileFd, int socketFd, std::size_t max);

// sendfile(2) has no MSG_NOSIGNAL: on a connection the peer has reset it raises SIGPIPE, which
// would end the process. While this object lives the calling thread holds SIGPIPE back; on
// destruction a SIGPIPE that came up meanwhile is taken off again and the thread's signal mask
// is restored, so the caller sees only EPIPE, as send() reports it. One hold for a whole
// transfer rather than one per call: the mask is changed twice per file, not per block.
class SigpipeHold {
public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

private:
    sigset_t previous_;
    bool alreadyPending_ = false;
};

// Prepares a file for splicing into it: a descriptor opened for appending is refused by
// splice(2), so it is moved to its end and the append flag is dropped. False when that fails.
bool prepareTarget(int fileFd);

// Bytes moved by the calls above in this process, for benchmarks and tests that must know
// which path a transfer took.
std::uint64_t bytesMoved();

} // namespace platform::net::zerocopy
