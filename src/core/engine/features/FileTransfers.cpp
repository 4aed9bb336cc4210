#include "core/engine/features/FileTransfers.h"

#include "core/engine/threaded/ThreadedExpansion.h"
#include "shared/HostInfo.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {
constexpr int kPoolQuitMs = 5000;
} // namespace

FileTransfers::FileTransfers(SessionParts& parts, SessionPort& window)
    : s_(parts), window_(window) {}

void FileTransfers::download(const cmd::Download& c) {
    s_.batch.setHidden(s_.hiddenItems());
    s_.batch.download(c.items, c.target, true);
}

void FileTransfers::upload(const cmd::Upload& c) {
    s_.batch.upload(c.items, c.visible, false);
}

void FileTransfers::cutPaste(const cmd::CutPaste& c) {
    s_.batch.cutPaste(c.items);
}

void FileTransfers::download(const cmd::DownloadThreaded& c) {
    std::vector<ThreadJob> jobs = expandThreadedDownload(s_.ctx, s_.folder, c.items, c.target);
    if (!jobs.empty())
        startPool()->queueFiles(std::move(jobs));
}

void FileTransfers::upload(const cmd::UploadThreaded& c) {
    std::vector<ThreadJob> jobs = expandThreadedUpload(s_.ctx, s_.folder, c.items);
    if (!jobs.empty())
        startPool()->queueFiles(std::move(jobs));
}

std::shared_ptr<TransferPool> FileTransfers::pool() const {
    std::lock_guard guard(lock_);
    return pool_;
}

void FileTransfers::setPoolRetries(const LoginRetries& retries) {
    std::lock_guard guard(lock_);
    retries_ = retries;
}

// Made at the first threaded transfer, not at login: a session that never uses the pool
// starts no threads for it.
std::shared_ptr<TransferPool> FileTransfers::startPool() {
    std::lock_guard guard(lock_);
    if (!pool_) {
        int count = 4;
        try {
            count = getThreadCount();
        } catch (const std::exception& e) {
            debugTrace(std::string("ThreadCount unreadable: ") + e.what());
        }
        pool_ = std::make_shared<TransferPool>(s_.host.get(), window_, count, retries_);
        pool_->start();
    }
    return pool_;
}

// The window waits for the threaded transfers before it quits; whatever still runs here gets
// a few seconds to end, then the process ends it.
void FileTransfers::stopPool() {
    if (auto running = pool(); running && !running->terminateAndWait(kPoolQuitMs))
        debugTrace("The transfer pool did not end in time");
}

} // namespace tandrel
