#pragma once
// The supervisor of the transfer pool: a fixed number of workers (`ThreadCount`), the queue of
// files no worker has yet, the counters of the current batch and the copy of it all that the
// "Transferring..." window draws from. The engine only hands it single files and goes back to
// its command loop, so the session stays usable while the workers run.
//
// One lock guards the queue, the workers' shared fields and the snapshot. Every wait in here
// is on a condition variable with a time limit: a job is handed over the moment a worker is
// free, and nothing waits on a thread that has gone.

#include "core/engine/ControlConnection.h"
#include "core/engine/SessionEvents.h"
#include "core/engine/threaded/ThreadJob.h"
#include "shared/HostInfo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tandrel {

class TransferWorker;

// How a worker connects and logs in, whatever the session's own settings say: 3 connection
// attempts 10 seconds apart, 3 login rounds 30 seconds apart.
inline constexpr LoginRetries kWorkerLoginRetries{3, std::chrono::seconds(10), 3,
                                                  std::chrono::seconds(30)};

class TransferPool {
public:
    static constexpr int kSnapshotIntervalMs = 1000;
    // A job whose workers could not log in this many times is dropped.
    static constexpr int kMaxLoginFailures = 3;

    // `host` is copied: a worker logs in with the session's host, port, account and modes as
    // they were when the pool started. `workerCount` is clamped to 1..20. `retries` other than
    // the workers' fixed ones are for tests that must not sit out the pauses.
    TransferPool(const ThostInfo& host, SessionPort& window, int workerCount,
                 const LoginRetries& retries = kWorkerLoginRetries);
    ~TransferPool(); // stops and joins every thread (the process may also just end)
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    // Starts the supervisor and its workers (none connects before it has a job).
    void start();

    // Appends files to the queue; false when the pool has ended and takes nothing any more.
    bool queueFiles(std::vector<ThreadJob> jobs);

    // The last display copy (taken at most once a second while a batch runs).
    ThreadSnapshot snapshot() const;
    // True while a batch runs: a worker is connected or busy, or a job waits.
    bool batchRunning() const;
    // No job waits and no worker has one (workers may still be connected and idle).
    bool allDone() const;
    // What became of each file since the pool started, in the order they ended.
    std::vector<FinishedJob> finished() const;
    int workerCount() const { return static_cast<int>(workers_.size()); }
    std::string host() const { return host_.host; }

    // The window's orders; carried out by the supervisor's next pass.
    void cancelAll();
    void cancelSelected(CancelSelection selection);

    // The session is closing: once the queue is empty, idle workers disconnect at once and the
    // supervisor ends; no new files are taken. Waits at most `timeoutMs` (0: not at all) for
    // that; true when it ended.
    bool terminateAndWait(int timeoutMs);

private:
    friend class TransferWorker;

    void run();
    void assignJobs();
    void carryOutCancelOrder();
    void rebuildSnapshot(std::int64_t now);
    bool anyWorkerBusy() const;
    bool batchDone() const;
    void resetBatch(std::int64_t now);

    // Called by workers, under lock_.
    void jobEnded(TransferWorker& worker, FinishedJob result);
    void giveBack(ThreadJob job);

    const ThostInfo host_;
    SessionPort& window_;
    std::vector<std::unique_ptr<TransferWorker>> workers_;
    std::thread thread_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<ThreadJob> pending_;
    std::uint64_t nextId_ = 1;
    ThreadSnapshot shown_;
    std::vector<FinishedJob> finished_;
    std::int64_t completedBytes_ = 0;
    std::int64_t completedFiles_ = 0;
    std::int64_t failedFiles_ = 0;
    std::int64_t batchStartTick_ = 0;
    std::int64_t lastShownTick_ = 0;
    bool batchShown_ = false;
    enum class Order { Nothing, CancelAll, CancelSelected } order_ = Order::Nothing;
    CancelSelection selection_;
    bool terminating_ = false;
    bool shutdown_ = false; // the destructor: workers stop as they are
    bool ended_ = false;
    std::condition_variable endedCv_;
};

} // namespace tandrel
