#pragma once
// The server's files over SFTP, on one logged-in SshSession. SFTP keeps no current folder on
// the server, so this class keeps it, always in the server's canonical form (realpath), and
// sends every path absolute. Pane lines are short and name what was asked of the server:
// "open /path", "read 1,048,576 bytes", "close"; refusals in red.

#include "core/engine/OpContext.h"
#include "core/engine/RemoteFs.h"

#include <string>

struct sftp_session_struct;
struct sftp_file_struct;

namespace tandrel {

class SshSession;

class SftpFs final : public RemoteFs {
public:
    // Reads in flight during a download, and their size: together they cover the product of
    // bandwidth and round trip, so a download is not bound by the latency.
    static constexpr unsigned kReadSize = 64 * 1024;
    static constexpr int kReadsInFlight = 32;
    // SFTP 3 in libssh 0.10 waits for each write's answer; a large write keeps the number of
    // those waits low. OpenSSH's server takes packets up to 256 KiB.
    static constexpr unsigned kWriteSize = 192 * 1024;

    // `ssh` is logged in, and stays open and alive for as long as this object lives.
    explicit SftpFs(SshSession& ssh);
    ~SftpFs() override;
    SftpFs(const SftpFs&) = delete;
    SftpFs& operator=(const SftpFs&) = delete;

    // Opens the SFTP channel and takes the login folder as the current one. False when the
    // server offers no SFTP; the reason was reported.
    bool start(Reporter& report);
    // Closes the channel, before its SSH session closes; start() opens a new one.
    void stop();

    bool offers(FsFeature feature) const override;
    bool connected() const override;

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
    // `path` made absolute against the current folder.
    std::string resolve(const std::string& path) const;
    // Why the last request failed, in words ("No such file", "Permission denied", ...).
    std::string lastError() const;
    // Shows `line`, then its refusal in red when `ok` is false.
    FsResult outcome(OpContext& ctx, const std::string& line, bool ok);
    // SftpTransfer.cpp: the data loops of both directions, between open and close.
    bool readInto(OpContext& ctx, sftp_file_struct* file, int fd, FileTransferResult& result,
                  const TransferProgressFn& progress, std::int64_t expectedSize);
    bool writeFrom(OpContext& ctx, sftp_file_struct* file, int fd, FileTransferResult& result,
                   const TransferProgressFn& progress);

    SshSession& ssh_;
    sftp_session_struct* sftp_ = nullptr;
    std::string cwd_ = "/";
};

} // namespace tandrel
