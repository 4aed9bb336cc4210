#pragma once
// Folder synchronisation: the comparison of remote and local folders, and the copies the user
// chose in the wizard.

#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"
#include "core/engine/ops/SyncPlan.h"

#include <vector>

namespace tandrel {

class FolderSync {
public:
    explicit FolderSync(SessionParts& parts);
    void compare(const cmd::SyncCompare& c);
    void run(const cmd::SyncRun& c);

private:
    bool stopped() const;

    SessionParts& s_;
    // The list of the last comparison: a run carries out what the wizard made of it.
    std::vector<SyncEntry> entries_;
};

} // namespace tandrel
