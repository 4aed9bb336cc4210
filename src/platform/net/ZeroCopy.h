#pragma once
// The Linux calls that move file data between a socket and a file inside the kernel: splice(2)
// for socket -> pipe -> file, sendfile(2) for file -> socket. Each wrapper makes one attempt
// and says what happened; the loops, waits and progress belong to TcpClient.
//
// The calls are refused on some files (a character device, a file opened for appending on
// older kernels, a file system without splice support) and can be switched off with
// TANDREL_ZERO_COPY=off in the environment, read once; the caller then uses its ordinary
// read/write loop.

#include <cstddef>
#include <cstdint>

namespace platform::net::zerocopy {

// False when TANDREL_ZERO_COPY is "off", "0" or "no".
bool enabled();
// For a benchmark that measures both paths in one process.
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
Result fileToSocket(int fileFd, int socketFd, std::size_t max);

// Prepares a file for splicing into it: a descriptor opened for appending is refused by
// splice(2), so it is moved to its end and the append flag is dropped. False when that fails.
bool prepareTarget(int fileFd);

// Bytes moved by the calls above in this process, for benchmarks and tests that must know
// which path a transfer took.
std::uint64_t bytesMoved();

} // namespace platform::net::zerocopy
