#pragma once
// What the session's features work with: the engine's connection, reporter, cancel token, host
// record, current folder and transfer batch, and the few facts of the session they read. The
// engine owns all of it and outlives every feature; a feature keeps only its own state.

#include "core/engine/ControlConnection.h"
#include "core/engine/FtpContext.h"
#include "core/engine/HiddenItems.h"
#include "core/engine/Navigation.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "core/engine/ServerCapabilities.h"
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferBatch.h"

#include <atomic>
#include <functional>

namespace tandrel {

class HostRecord;

struct SessionParts {
    OpContext& ctx;
    // The FTP side of ctx, for what only FTP has: server to server, HELP, QUIT.
    FtpContext& ftp;
    WindowReporter& report;
    ControlConnection& control;
    CancelToken& cancel;
    HostRecord& host;
    SessionFolder& folder;
    TransferBatch& batch;
    const std::atomic<bool>& quitRequested;
    const std::atomic<bool>& connected;
    // What FEAT said at the last login.
    std::function<ServerCapabilities()> capabilities;
    std::function<HiddenItems()> hiddenItems;

    Navigation navigation(bool announce = true) const { return Navigation{ctx, folder, announce}; }
};

} // namespace tandrel
