/*
 * Wraps another RemoteFs and forwards each method here to it unchanged, except download. download
 * swaps the caller's progress callback for one that requests cancel on the operation's context
 * once the reported byte count reaches the limit. The limit is read when each download starts, so
 * changing it during a download only affects later ones. The inner file system is held by
 * reference and must outlive this wrapper; SshTree declares sftp_ before stopping_ for this
 * reason.
 */
#pragma once
// Another RemoteFs passed through unchanged, except that a download requests cancel (as the
// user's Cancel would) once a given number of its bytes has arrived: the fault MemoryFs makes
// itself, for a protocol that has no such hook.

#include "core/engine/OpContext.h"
#include "core/engine/RemoteFs.h"

namespace testsupport {

class StoppingFs final : public tandrel::RemoteFs {
public:
    // The inner file system is borrowed, not owned.
    explicit StoppingFs(tandrel::RemoteFs& inner) : inner_(inner) {}
    // 0: never.
    void cancelDownloadsAfter(std::uint64_t bytes) { limit_ = bytes; }

    bool offers(tandrel::FsFeature f) const override { return inner_.offers(f); }
    bool connected() const override { return inner_.connected(); }
    bool changeFolder(tandrel::OpContext& ctx, const std::string& path) override {
        return inner_.changeFolder(ctx, path);
    }
    void changeToParent(tandrel::OpContext& ctx) override { inner_.changeToParent(ctx); }
    tandrel::CurrentFolder currentFolder(tandrel::OpContext& ctx) override {
        return inner_.currentFolder(ctx);
    }
    tandrel::ListResult list(tandrel::OpContext& ctx,
                             const tandrel::ListOptions& options = {}) override {
        return inner_.list(ctx, options);
    }
    tandrel::FileTransferResult download(tandrel::OpContext& ctx, const std::string& remotePath,
                                         const std::string& localPath, bool resume,
                                         const tandrel::TransferProgressFn& progress = {},
                                         std::int64_t expectedSize = -1) override {
        // The limit is copied once, so the whole transfer sees one value even if
        // cancelDownloadsAfter is called meanwhile.
        const std::uint64_t limit = limit_;
        // The lambda captures ctx, limit and progress by reference; all three live until the inner
        // download returns.
        const auto watched = [&](std::uint64_t done) {
            // For example, with a limit of 1000 and progress reports of 600 and 1200: 600 goes on
            // to the caller's callback, and 1200 requests cancel. A limit of 0 never triggers.
            if (limit > 0 && done >= limit) {
                ctx.cancel.request();
                // This returns false without calling the caller's callback, so the caller never
                // sees a count at or past the limit.
                return false;
            }
            // Without a caller callback this returns true; otherwise it returns that callback's
            // answer.
            return !progress || progress(done);
        };
        return inner_.download(ctx, remotePath, localPath, resume, watched, expectedSize);
    }
    tandrel::FileTransferResult upload(tandrel::OpContext& ctx, const std::string& localPath,
                                       const std::string& remotePath, bool resume,
                                       std::int64_t remoteSize,
                                       const tandrel::TransferProgressFn& progress = {}) override {
        // Uploads are never cut short; the caller's progress callback is passed on as it is.
        return inner_.upload(ctx, localPath, remotePath, resume, remoteSize, progress);
    }
    tandrel::FsResult makeFolder(tandrel::OpContext& ctx, const std::string& path) override {
        return inner_.makeFolder(ctx, path);
    }
    tandrel::RenameResult rename(tandrel::OpContext& ctx, const std::string& from,
                                 const std::string& to) override {
        return inner_.rename(ctx, from, to);
    }
    tandrel::FsResult deleteFile(tandrel::OpContext& ctx, const std::string& path) override {
        return inner_.deleteFile(ctx, path);
    }
    tandrel::FsResult deleteFolder(tandrel::OpContext& ctx, const std::string& path) override {
        return inner_.deleteFolder(ctx, path);
    }
    tandrel::FsResult changeMode(tandrel::OpContext& ctx, const std::string& path,
                                 const std::string& mode) override {
        return inner_.changeMode(ctx, path, mode);
    }
    tandrel::ItemFacts facts(tandrel::OpContext& ctx, const std::string& path,
                             unsigned wanted) override {
        return inner_.facts(ctx, path, wanted);
    }
    tandrel::FsResult setModifiedTime(tandrel::OpContext& ctx, const std::string& path,
                                      std::int64_t seconds) override {
        return inner_.setModifiedTime(ctx, path, seconds);
    }
    std::optional<tandrel::Reply> rawCommand(tandrel::OpContext& ctx,
                                             const std::string& line) override {
        return inner_.rawCommand(ctx, line);
    }
    void keepAlive(tandrel::OpContext& ctx, const std::string& line) override {
        inner_.keepAlive(ctx, line);
    }

private:
    tandrel::RemoteFs& inner_;
    std::uint64_t limit_ = 0;
};

} // namespace testsupport
