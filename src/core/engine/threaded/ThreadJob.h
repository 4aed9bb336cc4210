#pragma once
// What travels between the engine, the supervisor of the transfer pool, its workers and the
// "Transferring..." window: one file to move, and a copy of what the pool is doing.

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

struct ThreadJob {
    enum Direction : int { Upload = 0, Download = 1 };
    int direction = Download;
    std::string source; // remote path (download) or local path (upload)
    std::string target; // local path (download) or remote path (upload)
    std::int64_t size = 0;
    std::uint64_t id = 0;  // given by the supervisor; names a queued row for cancelling
    int loginFailures = 0; // times a worker gave it back because it could not log in
};

// "1|/remote/a.txt|/local/a.txt|123": for traces only. Jobs travel as structures, so a "|" in a
// name can never move a file somewhere else.
std::string jobText(const ThreadJob& job);

// The last part of a path, after its last "/".
std::string jobFileName(const std::string& path);

enum class JobOutcome { Completed, Failed, Cancelled, NotConnected };

struct FinishedJob {
    ThreadJob job;
    JobOutcome outcome = JobOutcome::Completed;
    std::string detail; // the server's last word, or why it did not go
};

// One connected worker as the window shows it.
struct WorkerRow {
    int worker = 0; // index in the pool; names the row for cancelling
    std::string status;
    std::string source;
    int direction = ThreadJob::Download;
    int percent = 0;
    std::int64_t speed = 0; // bytes per second
    std::int64_t bytesDone = 0;
    std::int64_t size = 0;
    std::uint64_t jobId = 0; // the file in progress; 0 while idle
};

struct QueuedRow {
    std::uint64_t id = 0;
    std::string source;
    int direction = ThreadJob::Download;
    std::int64_t size = 0;
};

// A consistent copy of the pool's display, taken under its lock at most once a second.
struct ThreadSnapshot {
    std::vector<WorkerRow> workers; // connected workers, in pool order
    std::vector<QueuedRow> queued;  // jobs no worker has yet, oldest first
    std::int64_t completedBytes = 0;
    std::int64_t completedFiles = 0;
    std::int64_t failedFiles = 0;
    std::int64_t batchStartTick = 0;
    // Every file of the batch has ended (idle workers may still be connected).
    bool batchDone = false;
};

// What the user picked in the window to cancel, by job: files in progress and queued files.
// A worker row names its file rather than the worker, so a worker that has moved on to its
// next file since the window was drawn keeps that one.
struct CancelSelection {
    std::vector<std::uint64_t> running;
    std::vector<std::uint64_t> queued;
};

} // namespace tandrel
