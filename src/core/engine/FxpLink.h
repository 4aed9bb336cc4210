#pragma once
// What the session window and its engine share during a server-to-server copy. The window sets
// these when the partner session's messages arrive; the engine polls them while it waits for
// the partner. The partner is named by its session id, the id its endpoint and its shared
// blocks are named after.

#include <atomic>
#include <cstdint>

namespace tandrel {

struct FxpLink {
    // This session's id (its process id in the program; tests give two windows of one process
    // different ids).
    std::atomic<std::int64_t> self{0};
    std::atomic<std::int64_t> partner{0};
    // Master: -1 waiting for the slave, 0 the slave is ready, 1 the target file exists.
    std::atomic<int> state{-1};
    // Slave: -1 waiting for the master, 1 replace, 2 resume, 3 skip.
    std::atomic<int> answer{-1};
    // The partner went away or ended the copy: every wait for it ends, the copy fails.
    std::atomic<bool> partnerGone{false};
    // Slave: the master is done with the file this side is storing (it went on to the next
    // one or ended the copy), so the target server's final reply is due now.
    std::atomic<bool> sourceFinished{false};
    // Slave: the target server did not take a file whole; the copy ends as failed here even when
    // the source server sent every byte.
    std::atomic<bool> storeFailed{false};
};

} // namespace tandrel
