#pragma once
// Cuts a connection whose server has kept a caller waiting too long. libssh bounds the login's
// waits by its time-out, but the SFTP calls and the channel's opening wait for ever: a server
// that takes a request and never answers would hold the session's thread for good. Shutting
// the socket down from here wakes that wait, which then fails like a broken connection.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tandrel {

class SshWatchdog {
public:
    SshWatchdog();
    ~SshWatchdog();
    SshWatchdog(const SshWatchdog&) = delete;
    SshWatchdog& operator=(const SshWatchdog&) = delete;

    // `fd` is cut unless disarm() or another arm() comes within `limit` from now.
    void arm(int fd, std::chrono::milliseconds limit);
    // Must come before `fd` is closed: the number could otherwise name another socket.
    void disarm();
    // Whether a connection was cut since the last reset().
    bool fired() const;
    void reset();

private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    int fd_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    bool fired_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tandrel
