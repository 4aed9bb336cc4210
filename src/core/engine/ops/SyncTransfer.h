#pragma once
// One file of a synchronisation, in either direction. A copy is written under a temporary
// name beside its target and renamed only once complete, so a transfer that fails or is
// stopped leaves the old file as it was and no partial file under the final name. A server
// that refuses the temporary name, or will not let a rename replace a file, gets a plain STOR
// under the file's own name instead. A downloaded copy takes the remote file's time; an
// uploaded one takes the local file's time where the server offers MFMT. The local file of
// an upload is never touched: without MFMT the next comparison sees the server's newer time.

#include "core/engine/OpContext.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandrel {

inline constexpr const char* kSyncPartSuffix = ".tandrel-part";
// The temporary name of `name` while it is being copied.
std::string syncPartName(const std::string& name);
bool isSyncPartName(const std::string& name);

// MDTM of a remote path, in seconds since 1970 (UTC); nothing when the server has no answer.
std::optional<std::int64_t> remoteModified(OpContext& ctx, const std::string& path);

struct SyncFileResult {
    bool ok = false;
    std::string text; // empty on success; otherwise the short reason the wizard shows
};

struct SyncFileJob {
    std::string name;
    std::string remoteFolder;                  // absolute, ends in "/"
    std::string localFolder;                   // ends in "/"
    std::optional<std::int64_t> listedSeconds; // the remote time from its listing
};

// `stopped` says whether the user has cancelled; it is asked while the data flows.
using SyncStopped = std::function<bool()>;

// The server's current folder may be anywhere; the download names the whole remote path.
SyncFileResult syncDownload(OpContext& ctx, const SyncFileJob& job,
                            const TransferProgressFn& progress, const SyncStopped& stopped);
// The server must be in job.remoteFolder.
SyncFileResult syncUpload(OpContext& ctx, const SyncFileJob& job,
                          const TransferProgressFn& progress, const SyncStopped& stopped);

} // namespace tandrel
