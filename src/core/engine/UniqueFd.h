#pragma once
// A file descriptor closed when it goes out of scope.

#include <unistd.h>

namespace tandrel {

struct UniqueFd {
    int fd = -1;
    UniqueFd() = default;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes now; false when the close reported an error (for a written file: data lost).
    bool closeNow() {
        int f = fd;
        fd = -1;
        return f < 0 || ::close(f) == 0;
    }
};

} // namespace tandrel
