#pragma once
// One file over one data connection, in either direction. A failure is reported (pane line or
// error box, through the context's reporter) and requests cancel, which ends a batch after
// this file; the result says what happened for callers without a window.

#include "core/engine/FtpContext.h"
#include "core/engine/RemoteFs.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tandrel {

// `remotePath` is the name as the server knows it (a full path works too). With `resume` an
// existing local file is continued from its size (REST); otherwise the local file is replaced,
// but only once the server agreed to send. `expectedSize` (>= 0) is the size the listing
// announced: a transfer that ends with fewer bytes has failed, whatever the server says.
FileTransferResult downloadFile(FtpContext& ctx, const std::string& remotePath,
                                const std::string& localPath, bool resume,
                                const TransferProgressFn& progress = {},
                                std::int64_t expectedSize = -1);

// Stores `localPath` under the last part of `remotePath` in the server's current folder; with
// `resume` appends (APPE) from `remoteSize` on.
FileTransferResult uploadFile(FtpContext& ctx, const std::string& localPath,
                              const std::string& remotePath, bool resume, std::int64_t remoteSize,
                              const TransferProgressFn& progress = {});

} // namespace tandrel
