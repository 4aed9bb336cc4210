#include "core/engine/threaded/TransferPool.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/SessionEvents.h"
#include "core/engine/threaded/TransferWorker.h"
#include "shared/Trace.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace tandrel {

TransferPool::TransferPool(const ThostInfo& host, SessionPort& window, int workerCount,
                           const LoginRetries& retries)
    : host_(host), window_(window) {
    const int count = std::clamp(workerCount, 1, 20);
    for (int i = 0; i < count; ++i)
        workers_.push_back(std::make_unique<TransferWorker>(*this, i, host_, retries));
}

TransferPool::~TransferPool() {
    {
        std::lock_guard guard(lock_);
        shutdown_ = true;
        terminating_ = true;
        for (auto& w : workers_) {
            w->control_ = TransferWorker::Stop;
            w->quit_ = true;
            w->wake_.notify_all();
        }
        wake_.notify_all();
    }
    // A worker in the middle of a file stops at its next block; one waiting for a reply, when
    // that read's time-out ends. Its socket is its own: nobody closes it under it.
    if (thread_.joinable())
        thread_.join();
    for (auto& w : workers_)
        w->join();
}

void TransferPool::start() {
    {
        std::lock_guard guard(lock_);
        resetBatch(nowMs());
    }
    for (auto& w : workers_)
        w->start();
    thread_ = std::thread([this] { run(); });
}

bool TransferPool::queueFiles(std::vector<ThreadJob> jobs) {
    std::lock_guard guard(lock_);
    if (ended_ || terminating_)
        return false;
    for (auto& job : jobs) {
        job.id = nextId_++;
        debugTrace("MotherThreadQueueFile: " + jobText(job));
        pending_.push_back(std::move(job));
    }
    wake_.notify_all();
    return true;
}

ThreadSnapshot TransferPool::snapshot() const {
    std::lock_guard guard(lock_);
    return shown_;
}

bool TransferPool::batchRunning() const {
    std::lock_guard guard(lock_);
    return !pending_.empty() || anyWorkerBusy();
}

bool TransferPool::allDone() const {
    std::lock_guard guard(lock_);
    return batchDone();
}

std::vector<FinishedJob> TransferPool::finished() const {
    std::lock_guard guard(lock_);
    return finished_;
}

void TransferPool::cancelAll() {
    std::lock_guard guard(lock_);
    order_ = Order::CancelAll;
    wake_.notify_all();
}

void TransferPool::cancelSelected(CancelSelection selection) {
    std::lock_guard guard(lock_);
    // A cancel of everything already asked for covers the selection too.
    if (order_ == Order::CancelAll)
        return;
    order_ = Order::CancelSelected;
    selection_ = std::move(selection);
    wake_.notify_all();
}

bool TransferPool::terminateAndWait(int timeoutMs) {
    std::unique_lock lock(lock_);
    terminating_ = true;
    wake_.notify_all();
    for (auto& w : workers_)
        w->wake_.notify_all();
    return endedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}

// A worker counts as connected from its first connection attempt until it has dropped the
// connection; one with a job in hand is busy even before that.
bool TransferPool::anyWorkerBusy() const {
    return std::any_of(workers_.begin(), workers_.end(),
                       [](const auto& w) { return w->online_ || !w->ready_ || w->jobAssigned_; });
}

// Every file of the batch has ended; workers may still be connected, waiting for more.
bool TransferPool::batchDone() const {
    return pending_.empty() && std::none_of(workers_.begin(), workers_.end(), [](const auto& w) {
               return !w->ready_ || w->jobAssigned_;
           });
}

void TransferPool::resetBatch(std::int64_t now) {
    batchStartTick_ = now;
    lastShownTick_ = now;
    completedBytes_ = 0;
    completedFiles_ = 0;
    failedFiles_ = 0;
    shown_ = ThreadSnapshot{};
    shown_.batchStartTick = now;
}

void TransferPool::run() {
    // One step below the window, like the engine: a busy pool never makes the window sluggish.
    // Relative to the main thread (the process id names it): a new thread starts with the
    // priority of the thread that made it, and the engine has already stepped down.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + 1);
    std::unique_lock lock(lock_);
    while (!shutdown_) {
        assignJobs();
        const std::int64_t now = nowMs();
        if (!anyWorkerBusy() && pending_.empty()) {
            // The batch is over when the last worker has dropped its connection. The window
            // is hidden once, not on every pass: hiding also stops the file list's scrolling.
            if (batchShown_) {
                batchShown_ = false;
                window_.post(ev::PoolWindow{false});
            }
            resetBatch(now);
            order_ = Order::Nothing;
            if (terminating_)
                break;
        } else if (!batchShown_ || batchDone() != shown_.batchDone ||
                   now - lastShownTick_ >= kSnapshotIntervalMs) {
            // The window comes up the moment a batch starts and says at once when its last
            // file has ended; in between it is refreshed once a second.
            lastShownTick_ = now;
            rebuildSnapshot(now);
            batchShown_ = true;
            window_.post(ev::PoolChanged{shown_});
            window_.post(ev::PoolWindow{true});
        }
        carryOutCancelOrder();
        const std::int64_t nextShow = lastShownTick_ + kSnapshotIntervalMs - nowMs();
        wake_.wait_for(lock, std::chrono::milliseconds(std::clamp<std::int64_t>(nextShow, 1, 100)));
    }
    ended_ = true;
    endedCv_.notify_all();
}

void TransferPool::assignJobs() {
    for (auto& w : workers_) {
        if (pending_.empty())
            return;
        if (!w->ready_ || w->jobAssigned_)
            continue;
        w->job_ = std::move(pending_.front());
        pending_.pop_front();
        w->jobAssigned_ = true;
        w->wake_.notify_all();
    }
}

void TransferPool::jobEnded(TransferWorker& worker, FinishedJob result) {
    // A file that failed or was cancelled counts with its full size: the bar reaches its end
    // when every file has had its turn.
    completedBytes_ += worker.fileSize_;
    ++completedFiles_;
    if (result.outcome != JobOutcome::Completed) {
        ++failedFiles_;
        debugTrace("Threaded transfer of " + result.job.source +
                   " did not complete: " + result.detail);
    }
    finished_.push_back(std::move(result));
}

// A job whose worker could not log in goes back to the front of the queue for the next free
// worker; after a few such returns nobody can log in, and it is dropped with its reason.
void TransferPool::giveBack(ThreadJob job) {
    if (++job.loginFailures >= kMaxLoginFailures) {
        ++failedFiles_;
        debugTrace("Threaded transfer of " + job.source + " dropped: no worker could log in");
        finished_.push_back({std::move(job), JobOutcome::NotConnected, "Disconnected."});
        return;
    }
    pending_.push_front(std::move(job));
}

void TransferPool::carryOutCancelOrder() {
    const Order order = std::exchange(order_, Order::Nothing);
    if (order == Order::CancelAll) {
        for (auto& w : workers_) {
            w->control_ = TransferWorker::Stop;
            w->quit_ = true;
            w->wake_.notify_all();
        }
        for (auto& job : pending_)
            finished_.push_back({std::move(job), JobOutcome::Cancelled, "Cancelled."});
        pending_.clear();
        shown_.workers.clear();
        shown_.queued.clear();
    } else if (order == Order::CancelSelected) {
        for (std::uint64_t id : selection_.running)
            for (auto& w : workers_)
                if (!w->ready_ && w->job_.id == id && w->control_ == TransferWorker::None)
                    w->control_ = TransferWorker::CancelFile;
        for (std::uint64_t id : selection_.queued) {
            auto it = std::find_if(pending_.begin(), pending_.end(),
                                   [&](const ThreadJob& j) { return j.id == id; });
            if (it == pending_.end())
                continue;
            finished_.push_back({std::move(*it), JobOutcome::Cancelled, "Cancelled."});
            pending_.erase(it);
        }
        selection_ = {};
    }
}

void TransferPool::rebuildSnapshot(std::int64_t now) {
    ThreadSnapshot s;
    for (const auto& w : workers_) {
        // A worker handed a file it has not yet picked up already has it: the file is neither
        // queued any more nor to be left out of what remains.
        if (!w->online_ && !w->jobAssigned_)
            continue;
        const bool idle = w->ready_ && !w->jobAssigned_;
        WorkerRow row;
        row.worker = w->index_;
        if (idle)
            row.status = "Idle for " + std::to_string((now - w->idleSinceTick_) / 1000) + "...";
        else if (w->jobAssigned_)
            row.status = w->online_ ? "Transferring..." : "Connecting to " + host_.host + "...";
        else
            row.status = w->status_;
        row.source = idle ? std::string() : w->job_.source;
        row.jobId = idle ? 0 : w->job_.id;
        row.direction = w->job_.direction;
        row.size = idle ? 0 : w->job_.size;
        row.bytesDone = idle || w->jobAssigned_ ? 0 : w->bytesDone_.load();
        // Per cent of the file (0 for an empty one), and whole bytes per second since the
        // file started, 0 in its first second.
        row.percent =
            row.size > 0 ? static_cast<int>((row.bytesDone * 100 + row.size / 2) / row.size) : 0;
        const std::int64_t seconds = (now - w->startTick_) / 1000;
        row.speed = !w->ready_ && seconds > 0 ? (row.bytesDone + seconds / 2) / seconds : 0;
        s.workers.push_back(std::move(row));
    }
    for (const auto& job : pending_)
        s.queued.push_back({job.id, job.source, job.direction, job.size});
    s.completedBytes = completedBytes_;
    s.completedFiles = completedFiles_;
    s.failedFiles = failedFiles_;
    s.batchStartTick = batchStartTick_;
    s.batchDone = batchDone();
    shown_ = std::move(s);
}

} // namespace tandrel
