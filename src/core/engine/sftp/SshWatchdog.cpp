#include "core/engine/sftp/SshWatchdog.h"

#include <sys/socket.h>

namespace tandrel {

SshWatchdog::SshWatchdog() : thread_([this] { run(); }) {}

SshWatchdog::~SshWatchdog() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SshWatchdog::arm(int fd, std::chrono::milliseconds limit) {
    bool wasIdle = false;
    {
        std::lock_guard guard(lock_);
        wasIdle = fd_ < 0;
        fd_ = fd;
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    // A later deadline needs no wake-up: the watch finds it when the earlier one comes.
    if (wasIdle)
        wake_.notify_one();
}

void SshWatchdog::disarm() {
    std::lock_guard guard(lock_);
    fd_ = -1;
}

bool SshWatchdog::fired() const {
    std::lock_guard guard(lock_);
    return fired_;
}

void SshWatchdog::reset() {
    std::lock_guard guard(lock_);
    fired_ = false;
}

void SshWatchdog::run() {
    std::unique_lock lock(lock_);
    while (!quit_) {
        if (fd_ < 0) {
            wake_.wait(lock);
        } else if (std::chrono::steady_clock::now() >= deadline_) {
            // Under the lock, so the owner cannot close the socket meanwhile.
            ::shutdown(fd_, SHUT_RDWR);
            fd_ = -1;
            fired_ = true;
        } else {
            wake_.wait_until(lock, deadline_);
        }
    }
}

} // namespace tandrel
