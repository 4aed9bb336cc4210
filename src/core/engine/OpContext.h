#pragma once
// What every operation works with: the server's files it works on, the reporter it tells, the
// cancel token it watches and the host record it reads its settings from. An operation keeps
// everything else as its own state, so the same operation runs for the session window, for a
// worker of the transfer pool and inside a walk of a remote tree, over any protocol.

#include "core/engine/CancelToken.h"
#include "core/engine/RemoteFs.h"
#include "core/engine/Reporter.h"

namespace tandrel {

class HostRecord;

struct OpContext {
    RemoteFs& fs;
    Reporter& report;
    CancelToken& cancel;
    HostRecord& host;

    // The same files, token and host, reporting elsewhere.
    OpContext with(Reporter& other) const { return {fs, other, cancel, host}; }
};

} // namespace tandrel
