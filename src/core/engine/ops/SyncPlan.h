#pragma once
// The synchronisation list: the chosen items of a remote folder, their folders walked with
// RemoteWalker, each remote file paired with the local file of the same relative path and
// compared. The remote side decides what is looked at: a local file without a remote copy is
// never proposed, so a local folder full of other things (a home folder) gives away nothing.
// Nothing is ever followed through a link on either side, and names that would lead out of
// the local folder are skipped and reported.

#include "core/engine/OpContext.h"
#include "shared/SyncItems.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// One entry of the list with what the transfers still need to know of the remote copy.
struct SyncEntry {
    SyncItem item;
    std::optional<std::int64_t> listedSeconds; // the remote time from its listing, if any
    std::int64_t remoteSize = 0;
};

struct SyncPlanRequest {
    std::string remoteBase;         // the session's folder, absolute, ends in "/"
    std::vector<std::string> names; // items of that folder; all of them means the whole folder
    std::string localRoot;          // ends in "/"
};

struct SyncPlan {
    std::vector<SyncEntry> entries; // only those with something to do
    bool cancelled = false;
};

// `quiet` does the talking; `visible` gets the lines the user must see (skipped names and
// folders). `progress` gets each folder and file as it is reached; false stops. The server is
// left wherever the walk ended: the caller goes back.
using SyncProgress = std::function<bool(const std::string& text)>;
SyncPlan buildSyncPlan(OpContext& quiet, Reporter& visible, const SyncPlanRequest& request,
                       const SyncProgress& progress);

} // namespace tandrel
