#pragma once
// A worker of the transfer pool: its own connection and login to the session's server (FTP or SFTP),
// one file at a time, never a question and never a resume. It connects when it gets its first
// job, stays connected while jobs keep coming, and drops the connection after the idle
// time-out or when everything is cancelled.
//
// The fields the supervisor reads and writes are guarded by the supervisor's lock; the
// progress of the current file and the stop order are atomics, because the data connection's
// callback reads and writes them for every block.

#include "core/engine/ControlConnection.h"
#include "core/engine/FtpFs.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "core/engine/sftp/SftpConnection.h"
#include "core/engine/threaded/ThreadJob.h"
#include "shared/HostInfo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>

namespace tandrel {

class TransferPool;

class TransferWorker {
public:
    enum Control : int { None = 0, Stop = 1, CancelFile = 2 };

    TransferWorker(TransferPool& mother, int index, const ThostInfo& host,
                   const LoginRetries& retries);
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    void start();
    void join();

private:
    friend class TransferPool;

    // Turns the login's pane lines into the worker's status.
    class StatusReporter : public SilentReporter {
    public:
        explicit StatusReporter(TransferWorker& worker) : worker_(worker) {}
        void message(const std::string& text, PaneColor color) override;
        // Kept as the reason of the file's failure; a worker lives for thousands of files, so
        // only the count and the last one.
        void errorBox(const std::string& text) override;
        int errorCount() const { return errorCount_; }
        const std::string& lastError() const { return lastError_; }

    private:
        TransferWorker& worker_;
        int errorCount_ = 0;
        std::string lastError_;
    };

    void run();
    bool connectAndLogin();
    RemoteFs& fs();
    void dropConnection();
    FinishedJob transfer(const ThreadJob& job);
    FinishedJob transferOnce(const ThreadJob& job);
    bool enterFolder(OpContext& ctx, const std::string& folder);
    void setStatus(const std::string& status);
    bool onProgress(std::uint64_t bytes);

    TransferPool& mother_;
    const int index_;
    std::thread thread_;

    // Guarded by the supervisor's lock.
    ThreadJob job_;
    bool jobAssigned_ = false;
    bool ready_ = false;
    std::string status_;
    bool online_ = false;
    std::int64_t fileSize_ = 0;
    std::int64_t startTick_ = 0;
    std::int64_t idleSinceTick_ = 0;
    std::condition_variable wake_;

    std::atomic<int> control_{None};
    std::atomic<std::int64_t> bytesDone_{0};

    // The worker's own; nobody else touches them.
    HostRecord host_;
    StatusReporter report_{*this};
    ControlConnection connection_;
    FtpFs ftpFs_{connection_};
    // SFTP instead, when the session speaks it: its own SSH connection, no questions.
    const bool overSftp_;
    SftpConnection sftp_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> cancelFlag_{false};
    CancelToken cancel_{cancelFlag_};
    std::string remoteFolder_; // where the server is for this connection, "" when unknown
    int idleTimeoutSeconds_ = 60;
};

} // namespace tandrel
