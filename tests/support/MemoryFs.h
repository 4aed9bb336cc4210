#pragma once
// A remote file system held in memory: the second implementation of RemoteFs, for tests that
// drive the engine's features (transfers, walks, delete, synchronisation, search) with no
// server at all. What it does not take it refuses the way a server would: through the result,
// and an error box where FTP shows one.

#include "core/engine/OpContext.h"
#include "core/engine/RemoteFs.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class MemoryFs final : public tandrel::RemoteFs {
public:
    // 2024-03-01 12:00:00 UTC: every item made without a time of its own has this one.
    static constexpr std::int64_t kDefaultTime = 1709294400;
    // Data moves in blocks of this size, each reported to the progress callback.
    static constexpr std::size_t kBlock = 4096;

    MemoryFs();

    // The tree. Paths are absolute; missing parent folders are made.
    void file(const std::string& path, const std::string& content,
              std::int64_t modified = kDefaultTime);
    void folder(const std::string& path);
    bool has(const std::string& path) const;
    bool isFolder(const std::string& path) const;
    std::string content(const std::string& path) const;
    std::int64_t modified(const std::string& path) const;
    // Every path below the root, sorted.
    std::vector<std::string> paths() const;

    // Faults: deleting or writing `path` is refused; a download requests cancel (as the
    // user's Cancel would) once this many bytes of it have arrived.
    void refuse(const std::string& path) { refused_.insert(path); }
    void cancelDownloadsAfter(std::uint64_t bytes) { cancelAfter_ = bytes; }

    bool offers(tandrel::FsFeature feature) const override;
    bool connected() const override { return true; }

    bool changeFolder(tandrel::OpContext& ctx, const std::string& path) override;
    void changeToParent(tandrel::OpContext& ctx) override;
    tandrel::CurrentFolder currentFolder(tandrel::OpContext& ctx) override;
    tandrel::ListResult list(tandrel::OpContext& ctx,
                             const tandrel::ListOptions& options = {}) override;

    tandrel::FileTransferResult download(tandrel::OpContext& ctx, const std::string& remotePath,
                                         const std::string& localPath, bool resume,
                                         const tandrel::TransferProgressFn& progress = {},
                                         std::int64_t expectedSize = -1) override;
    tandrel::FileTransferResult upload(tandrel::OpContext& ctx, const std::string& localPath,
                                       const std::string& remotePath, bool resume,
                                       std::int64_t remoteSize,
                                       const tandrel::TransferProgressFn& progress = {}) override;

    tandrel::FsResult makeFolder(tandrel::OpContext& ctx, const std::string& path) override;
    tandrel::RenameResult rename(tandrel::OpContext& ctx, const std::string& from,
                                 const std::string& to) override;
    tandrel::FsResult deleteFile(tandrel::OpContext& ctx, const std::string& path) override;
    tandrel::FsResult deleteFolder(tandrel::OpContext& ctx, const std::string& path) override;
    tandrel::FsResult changeMode(tandrel::OpContext& ctx, const std::string& path,
                                 const std::string& mode) override;
    tandrel::ItemFacts facts(tandrel::OpContext& ctx, const std::string& path,
                             unsigned wanted) override;
    tandrel::FsResult setModifiedTime(tandrel::OpContext& ctx, const std::string& path,
                                      std::int64_t seconds) override;

    std::optional<tandrel::Reply> rawCommand(tandrel::OpContext& ctx,
                                             const std::string& line) override;
    void keepAlive(tandrel::OpContext& ctx, const std::string& line) override;

private:
    struct Node {
        bool folder = false;
        std::string data;
        std::int64_t modified = kDefaultTime;
        std::string mode;
    };

    // Absolute, no trailing "/" except for the root itself.
    std::string resolve(const std::string& path) const;
    std::vector<std::string> children(const std::string& folder) const;
    const Node* find(const std::string& key) const;

    std::map<std::string, Node> nodes_;
    std::string cwd_ = "/";
    std::set<std::string> refused_;
    std::uint64_t cancelAfter_ = 0;
};

} // namespace testsupport
