#pragma once
// The server's files over FTP: one control connection (the session's, or a pool worker's own),
// its data connections, and the FTP operations under ops/ behind the RemoteFs calls. Every
// line the message pane shows for FTP comes from here, unchanged, through the caller's reporter.

#include "core/engine/ControlConnection.h"
#include "core/engine/FtpContext.h"
#include "core/engine/OpContext.h"
#include "core/engine/RemoteFs.h"

namespace tandrel {

class FtpFs final : public RemoteFs {
public:
    explicit FtpFs(ControlConnection& control) : control_(control) {}

    ControlConnection& control() { return control_; }
    // The FTP side of an operation's context: the same reporter, token and host.
    FtpContext context(const OpContext& ctx) {
        return {control_, ctx.report, ctx.cancel, ctx.host};
    }

    bool offers(FsFeature feature) const override;
    FtpFs* ftp() override { return this; }
    bool connected() const override { return control_.isOpen(); }

    bool changeFolder(OpContext& ctx, const std::string& path) override;
    void changeToParent(OpContext& ctx) override;
    CurrentFolder currentFolder(OpContext& ctx) override;
    ListResult list(OpContext& ctx, const ListOptions& options = {}) override;

    FileTransferResult download(OpContext& ctx, const std::string& remotePath,
                                const std::string& localPath, bool resume,
                                const TransferProgressFn& progress = {},
                                std::int64_t expectedSize = -1) override;
    FileTransferResult upload(OpContext& ctx, const std::string& localPath,
                              const std::string& remotePath, bool resume, std::int64_t remoteSize,
                              const TransferProgressFn& progress = {}) override;
    void abandonTransfer(OpContext& ctx) override;

    FsResult makeFolder(OpContext& ctx, const std::string& path) override;
    RenameResult rename(OpContext& ctx, const std::string& from, const std::string& to) override;
    FsResult deleteFile(OpContext& ctx, const std::string& path) override;
    FsResult deleteFolder(OpContext& ctx, const std::string& path) override;
    FsResult changeMode(OpContext& ctx, const std::string& path, const std::string& mode) override;
    ItemFacts facts(OpContext& ctx, const std::string& path, unsigned wanted) override;
    FsResult setModifiedTime(OpContext& ctx, const std::string& path,
                             std::int64_t seconds) override;

    std::optional<Reply> rawCommand(OpContext& ctx, const std::string& line) override;
    void keepAlive(OpContext& ctx, const std::string& line) override;

private:
    FsResult command(OpContext& ctx, const std::string& line);

    ControlConnection& control_;
};

} // namespace tandrel
