#pragma once
// The synchronisation list as the engine and the wizard share it: one entry per file that
// differs, with what is to be done about it. No Qt: the engine builds it.

#include <ostream>
#include <string>
#include <vector>

namespace tandrel {

// The numbers are the digits of the "SYNC" argument, one per entry.
enum class SyncAction : int { None = 0, Download = 1, Upload = 2 };

struct SyncItem {
    std::string name;
    std::string remoteFolder; // absolute, ends in "/"
    std::string localFolder;  // absolute, ends in "/"
    SyncAction action = SyncAction::None;
    // A file found on one side only can only be copied from there.
    bool remoteExists = true;
    bool localExists = true;
};

// For test failure messages.
inline void PrintTo(SyncAction action, std::ostream* os) {
    *os << (action == SyncAction::Download ? "Download"
            : action == SyncAction::Upload ? "Upload"
                                           : "None");
}

// How one entry of a synchronisation ended.
enum SyncOutcome : int { SyncFailed = 0, SyncSucceeded = 1, SyncLeftOut = 2 };

// One digit per entry of the last comparison, as the engine's synchronisation takes them.
std::string syncActions(const std::vector<SyncItem>& items);

} // namespace tandrel
