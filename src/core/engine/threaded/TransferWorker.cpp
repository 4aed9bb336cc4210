#include "core/engine/threaded/TransferWorker.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/threaded/TransferPool.h"
#include "platform/net/SocketError.h"
#include "shared/LocalFiles.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

int readIdleTimeout() {
    try {
        return std::clamp<std::int32_t>(getThreadIdleTimeout(), 1, 65535);
    } catch (const std::exception& e) {
        debugTrace(std::string("ThreadIdleTimeout unreadable: ") + e.what());
        return 60;
    }
}

} // namespace

// The login speaks to a pane; a worker has only its status line, in the words the pool uses.
void TransferWorker::StatusReporter::message(const std::string& text, PaneColor color) {
    SilentReporter::message(text, color);
    const std::string host = worker_.host_.get().host;
    if (startsWith(text, "Connection attempt ")) {
        worker_.setStatus("Connecting to " + host + "...");
    } else if (startsWith(text, "Connected to ")) {
        worker_.setStatus("Connected. Logging in...");
    } else if (startsWith(text, "Retreival of greeting message timed out.")) {
        worker_.setStatus(text);
    } else if (text == "Connection failed.") {
        worker_.setStatus("Diconnected.");
    } else if (text == "Login failed.") {
        worker_.setStatus("Login failed.");
    } else if (startsWith(text, "Waiting ")) {
        std::string status;
        {
            std::lock_guard guard(worker_.mother_.lock_);
            status = worker_.status_;
        }
        // "Waiting 30 seconds to try again..." becomes a sentence of the failed login.
        worker_.setStatus(
            status == "Login failed." ? "Login failed. " + text.substr(0, text.size() - 2) : text);
    }
}

void TransferWorker::StatusReporter::errorBox(const std::string& text) {
    debugTrace("Worker " + std::to_string(worker_.index_) + ": " + text);
    ++errorCount_;
    lastError_ = text;
}

TransferWorker::TransferWorker(TransferPool& mother, int index, const ThostInfo& host,
                               const LoginRetries& retries)
    : mother_(mother), index_(index), host_(host), overSftp_(host.protocol == Protocol::Sftp) {
    connection_.setReporter(&report_);
    // A worker keeps to its own rules, not the session's settings.
    connection_.setFixedRetries(retries);
}

TransferWorker::~TransferWorker() {
    join();
}

void TransferWorker::start() {
    thread_ = std::thread([this] { run(); });
}

void TransferWorker::join() {
    if (thread_.joinable())
        thread_.join();
}

void TransferWorker::setStatus(const std::string& status) {
    std::lock_guard guard(mother_.lock_);
    status_ = status;
}

bool TransferWorker::onProgress(std::uint64_t bytes) {
    bytesDone_ = static_cast<std::int64_t>(bytes);
    return control_ == None;
}

RemoteFs& TransferWorker::fs() {
    return overSftp_ ? static_cast<RemoteFs&>(sftp_.fs()) : ftpFs_;
}

void TransferWorker::dropConnection() {
    connection_.close();
    sftp_.close();
    remoteFolder_.clear();
    std::lock_guard guard(mother_.lock_);
    online_ = false;
}

void TransferWorker::run() {
    // One step below the window, like the engine: a busy pool never makes the window sluggish.
    // Relative to the main thread (the process id names it): a new thread starts with the
    // priority of the thread that made it, and the engine has already stepped down.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + 1);
    idleTimeoutSeconds_ = readIdleTimeout();
    std::unique_lock lock(mother_.lock_);
    ready_ = true;
    idleSinceTick_ = nowMs();
    for (;;) {
        // Idle: wait for a job, drop the connection when it has been idle too long or when
        // everything was cancelled.
        while (!jobAssigned_ && !mother_.shutdown_) {
            const std::int64_t idleEnd = idleSinceTick_ + idleTimeoutSeconds_ * 1000LL;
            const bool stop = control_ == Stop || mother_.terminating_;
            if (online_ && (stop || nowMs() >= idleEnd)) {
                lock.unlock();
                debugTrace("Worker " + std::to_string(index_) + " disconnects");
                dropConnection();
                lock.lock();
                mother_.wake_.notify_all();
                continue;
            }
            control_ = None;
            const std::int64_t waitMs =
                online_ ? std::clamp<std::int64_t>(idleEnd - nowMs(), 1, 1000) : 1000;
            wake_.wait_for(lock, std::chrono::milliseconds(waitMs));
        }
        if (mother_.shutdown_)
            break;
        ready_ = false;
        jobAssigned_ = false;
        // A cancel was for the file before; a stop still stands.
        if (control_ == CancelFile)
            control_ = None;
        const ThreadJob job = job_;
        fileSize_ = job.size;
        bytesDone_ = 0;
        startTick_ = nowMs();
        // Everything was cancelled after this file was handed over.
        const bool stopped = control_ == Stop;
        const bool wasOnline = online_;
        if (!wasOnline && !stopped)
            online_ = true; // connecting counts: the window shows the attempts
        quit_ = stopped;
        lock.unlock();

        const bool loggedIn = !stopped && (wasOnline || connectAndLogin());
        FinishedJob result{job, JobOutcome::Cancelled, "Cancelled."};
        if (loggedIn)
            result = transfer(job);

        lock.lock();
        if (!loggedIn && !wasOnline)
            online_ = false;
        // A login that a cancel of everything cut short gives nothing back: the queue it came
        // from is gone.
        if (loggedIn || control_ == Stop)
            mother_.jobEnded(*this, std::move(result));
        else
            mother_.giveBack(job);
        bytesDone_ = 0;
        ready_ = true;
        idleSinceTick_ = nowMs();
        // The next file at once, without waiting for the supervisor to come round; it is told
        // only when the worker has nothing left to do (the batch may be over).
        mother_.assignJobs();
        if (!jobAssigned_)
            mother_.wake_.notify_all();
    }
    lock.unlock();
    connection_.close();
    sftp_.close();
}

bool TransferWorker::connectAndLogin() {
    remoteFolder_.clear();
    bool ok = false;
    try {
        ok = overSftp_ ? sftp_.open(host_, report_, SftpConnection::Questions::Never)
                       : connection_.login(host_, report_, quit_, LoginRecord::Uncounted);
    } catch (const std::exception& e) {
        debugTrace(std::string("Worker login: ") + e.what());
    }
    if (!ok) {
        connection_.close();
        sftp_.close();
        setStatus("Disconnected.");
    }
    return ok;
}

// The server's folder is changed only when the next file goes somewhere else, so a folder of
// many files costs one CWD.
bool TransferWorker::enterFolder(OpContext& ctx, const std::string& folder) {
    if (folder == remoteFolder_)
        return true;
    remoteFolder_.clear();
    if (!ctx.fs.changeFolder(ctx, folder))
        return false;
    remoteFolder_ = folder;
    return true;
}

FinishedJob TransferWorker::transfer(const ThreadJob& job) {
    try {
        FinishedJob done = transferOnce(job);
        // A broken SSH connection throws nothing; the next job logs in afresh all the same.
        if (overSftp_ && !sftp_.connected()) {
            dropConnection();
            setStatus("Disconnected.");
        }
        return done;
    } catch (const SocketError& e) {
        // The control connection is gone; the next job logs in afresh.
        debugTrace(std::string("Worker lost its connection: ") + e.what());
        dropConnection();
        setStatus("Disconnected.");
        return {job, JobOutcome::Failed, e.what()};
    } catch (const std::exception& e) {
        debugTrace(std::string("Worker: ") + e.what());
        setStatus("Transfer failed!");
        return {job, JobOutcome::Failed, e.what()};
    }
}

FinishedJob TransferWorker::transferOnce(const ThreadJob& job) {
    setStatus("Transferring...");
    cancel_.reset();
    OpContext ctx{fs(), report_, cancel_, host_};
    const auto progress = [this](std::uint64_t bytes) { return onProgress(bytes); };
    const int errorsBefore = report_.errorCount();
    FileTransferResult r;
    bool shortFile = false;
    if (job.direction == ThreadJob::Download) {
        createFolderPath(folderOf(job.target));
        r = ctx.fs.download(ctx, job.source, job.target, false, progress);
        // A server that closes the data connection early may still call it a success.
        shortFile = r.ok && static_cast<std::int64_t>(r.bytes) < job.size;
    } else {
        if (!enterFolder(ctx, folderOf(job.target))) {
            setStatus("Transfer failed!");
            return {job, JobOutcome::Failed, "Cannot enter " + folderOf(job.target)};
        }
        r = ctx.fs.upload(ctx, job.source, job.target, false, 0, progress);
        if (control_ != None)
            ctx.fs.abandonTransfer(ctx);
    }
    FinishedJob result{job, JobOutcome::Completed, r.reply.first()};
    if (control_ != None) {
        result.outcome = JobOutcome::Cancelled;
        setStatus("Transfer cancelled.");
    } else if (r.ok && !shortFile) {
        setStatus("Transfer completed!");
    } else {
        result.outcome = JobOutcome::Failed;
        if (report_.errorCount() > errorsBefore)
            result.detail = report_.lastError();
        else if (!r.failure.empty())
            result.detail = r.failure;
        else if (shortFile)
            result.detail = "The data connection ended early.";
        setStatus("Transfer failed!");
    }
    return result;
}

} // namespace tandrel
