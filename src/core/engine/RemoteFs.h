#pragma once
// The server's files as every feature of the engine sees them, whatever the protocol: list a
// folder, move about, copy one file either way, change what is there, and ask what the
// protocol can do at all. Transfers, walks, delete, properties, synchronisation, search and the
// pool's workers use nothing else; what only FTP has (the login, FEAT, TLS, server to server)
// is reached through ftp(), which is null for any other protocol.
//
// Each call takes the operation's context: its reporter hears what the protocol has to show
// (for FTP the command lines and replies of the message pane), and its cancel token stops a
// listing or a transfer.

#include "core/engine/Listing.h"
#include "core/engine/Reply.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

struct OpContext;
class FtpFs;

struct ListResult {
    // False when no listing came about (no data connection, for one); the reason was
    // reported. A listing the server refused, or one stopped by the user, still counts as
    // listed, with what was read.
    bool listed = false;
    bool stopped = false;
    std::shared_ptr<const Listing> listing = std::make_shared<const Listing>();
};

struct ListOptions {
    // Runs once the listing is complete and before the protocol's closing word is read, so
    // the window can show the rows while the server's last line is still on its way.
    std::function<void(const std::shared_ptr<const Listing>&)> onListed;
    // Links must show as links. A walk that deletes or changes modes must never step through
    // one out of the tree; a listing that may describe a link as its target (FTP's MLSD) is
    // then not used.
    bool linksMustShow = false;
};

struct FileTransferResult {
    bool ok = false;         // the whole file went over and the server confirmed it
    std::int64_t offset = 0; // where the transfer started (a resume's restart point)
    std::uint64_t bytes = 0; // bytes moved in this transfer
    Reply reply;             // the server's last word on it (empty where the protocol has none)
    // Why a file that was started did not go over (a broken connection, a refusal at the
    // end, fewer bytes than announced); empty when ok or not started. What arrived stays in
    // the local file, so a later resume completes it.
    std::string failure;
    bool skipped = false; // its name cannot be sent: the batch goes on
};

// Called for every block with the bytes of this transfer so far; false stops it.
using TransferProgressFn = std::function<bool(std::uint64_t bytesDone)>;

// A change of the server's files: done or refused, and in what words.
struct FsResult {
    bool ok = false;
    std::string reason;
};

struct RenameResult {
    bool ok = false;
    // The server would not take the old name (missing, not allowed); nothing was renamed.
    bool oldNameRefused = false;
    std::string reason;
};

struct CurrentFolder {
    std::string path; // absolute, "/" separated, ending in "/"
    // False when the server gave no proper answer: `path` is then only a guess.
    bool known = false;
};

struct ItemFacts {
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> modified; // seconds since 1970, UTC
};
// Which facts a caller wants: each may cost the server a question.
enum FactMask : unsigned { kFactSize = 1, kFactModified = 2 };

// What a protocol, or a server, may lack.
enum class FsFeature {
    RawCommands,      // the user's own command lines (FTP: any command; SFTP: none)
    ServerHelp,       // the server's help text
    ServerToServer,   // a copy between two servers that does not pass through here
    ChangeMode,       // permission modes (FTP: SITE CHMOD)
    ModifiedTime,     // an exact modification time per file (FTP: MDTM)
    SetModifiedTime,  // setting it (FTP: MFMT)
    ListingHidesLinks // the usual listing may show a link as what it points to (FTP: MLSD)
};

class RemoteFs {
public:
    virtual ~RemoteFs() = default;

    virtual bool offers(FsFeature feature) const = 0;
    // The FTP implementation, for what only FTP has; null for any other protocol.
    virtual FtpFs* ftp() { return nullptr; }
    virtual bool connected() const = 0;

    // The session's current folder. True unless the folder could not be entered.
    virtual bool changeFolder(OpContext& ctx, const std::string& path) = 0;
    virtual void changeToParent(OpContext& ctx) = 0;
    virtual CurrentFolder currentFolder(OpContext& ctx) = 0;

    // The current folder's items. Publishes nothing: the caller decides who sees them.
    virtual ListResult list(OpContext& ctx, const ListOptions& options = {}) = 0;

    // `remotePath` is relative to the current folder or absolute. With `resume` an existing
    // local file is continued from its size; otherwise it is replaced, but only once the
    // server agreed to send. `expectedSize` (>= 0): fewer bytes is a failure, whatever the
    // server says. A failure is reported and requests cancel, which ends a batch.
    virtual FileTransferResult download(OpContext& ctx, const std::string& remotePath,
                                        const std::string& localPath, bool resume,
                                        const TransferProgressFn& progress = {},
                                        std::int64_t expectedSize = -1) = 0;
    // Stores `localPath` under the last part of `remotePath` in the current folder; with
    // `resume` appends from `remoteSize` on.
    virtual FileTransferResult upload(OpContext& ctx, const std::string& localPath,
                                      const std::string& remotePath, bool resume,
                                      std::int64_t remoteSize,
                                      const TransferProgressFn& progress = {}) = 0;
    // After a transfer the caller stopped: the server is told where the protocol needs it.
    virtual void abandonTransfer(OpContext& /*ctx*/) {}

    virtual FsResult makeFolder(OpContext& ctx, const std::string& path) = 0;
    virtual RenameResult rename(OpContext& ctx, const std::string& from, const std::string& to) = 0;
    virtual FsResult deleteFile(OpContext& ctx, const std::string& path) = 0;
    virtual FsResult deleteFolder(OpContext& ctx, const std::string& path) = 0;
    // `mode` is octal digits ("644").
    virtual FsResult changeMode(OpContext& ctx, const std::string& path,
                                const std::string& mode) = 0;
    // `wanted` is a FactMask; a fact the protocol or server does not give stays empty.
    virtual ItemFacts facts(OpContext& ctx, const std::string& path, unsigned wanted) = 0;
    virtual FsResult setModifiedTime(OpContext& ctx, const std::string& path,
                                     std::int64_t seconds) = 0;

    // A command line of the user's, answered in the pane; nothing where the protocol has none.
    virtual std::optional<Reply> rawCommand(OpContext& ctx, const std::string& line) = 0;
    // Keeps an idle session open. `line` is the user's keep-alive command, for protocols that
    // take command lines; another sends its own probe.
    virtual void keepAlive(OpContext& ctx, const std::string& line) = 0;
};

} // namespace tandrel
