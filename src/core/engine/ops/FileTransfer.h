#pragma once
// One file over one data connection, in either direction. A failure is reported (pane line or
// error box, through the context's reporter) and requests cancel, which ends a batch after
// this file; the result says what happened for callers without a window.

#include "core/engine/OpContext.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tandrel {

struct FileTransferResult {
    bool ok = false;         // the whole file went over and the server confirmed it
    std::int64_t offset = 0; // where the transfer started (a resume's restart point)
    std::uint64_t bytes = 0; // bytes moved on the data connection
    Reply reply;             // the server's last word on it
    // Why a file that was started did not go over (a broken data connection, a final reply
    // that is not 2xx, fewer bytes than announced); empty when ok or not started. What
    // arrived stays in the local file, so a later resume completes it.
    std::string failure;
    bool skipped = false; // its name holds a line break: never sent, the batch goes on
};

// Called for every block with the bytes of this data transfer so far; false stops it.
using TransferProgressFn = std::function<bool(std::uint64_t bytesDone)>;

// `remotePath` is the name as the server knows it (a full path works too). With `resume` an
// existing local file is continued from its size (REST); otherwise the local file is replaced,
// but only once the server agreed to send. `expectedSize` (>= 0) is the size the listing
// announced: a transfer that ends with fewer bytes has failed, whatever the server says.
FileTransferResult downloadFile(OpContext& ctx, const std::string& remotePath,
                                const std::string& localPath, bool resume,
                                const TransferProgressFn& progress = {},
                                std::int64_t expectedSize = -1);

// Stores `localPath` under the last part of `remotePath` in the server's current folder; with
// `resume` appends (APPE) from `remoteSize` on.
FileTransferResult uploadFile(OpContext& ctx, const std::string& localPath,
                              const std::string& remotePath, bool resume, std::int64_t remoteSize,
                              const TransferProgressFn& progress = {});

} // namespace tandrel
