#pragma once
// Downloads and uploads of the session: on its own connection through the transfer batch, or
// handed to the pool of parallel connections, which the first threaded transfer starts.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/engine/features/SessionParts.h"
#include "core/engine/threaded/TransferPool.h"

#include <memory>
#include <mutex>

namespace tandrel {

class FileTransfers {
public:
    FileTransfers(SessionParts& parts, SessionPort& window);

    void download(const cmd::Download& c);
    void upload(const cmd::Upload& c);
    void cutPaste(const cmd::CutPaste& c);
    // Each returns once every file is queued: the pool moves them while the session goes on.
    void download(const cmd::DownloadThreaded& c);
    void upload(const cmd::UploadThreaded& c);

    // Null until the session's first threaded transfer.
    std::shared_ptr<TransferPool> pool() const;
    // For tests: the pool, when it starts, uses these instead of its workers' fixed pauses.
    void setPoolRetries(const LoginRetries& retries);
    // The session ends: whatever the pool still runs gets a few seconds.
    void stopPool();

private:
    std::shared_ptr<TransferPool> startPool();

    SessionParts& s_;
    SessionPort& window_;
    mutable std::mutex lock_;
    std::shared_ptr<TransferPool> pool_;         // kept across reconnects
    LoginRetries retries_ = kWorkerLoginRetries; // guarded by lock_
};

} // namespace tandrel
