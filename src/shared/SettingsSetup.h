#pragma once
// What a user's settings tree holds before any program of the suite runs on it: the suite's
// branch, the folder of the programs (InstallDir), every integer the programs read without
// testing for it, the update service's address and a keep-alive list, plus the session's
// Send To folder. tandrel-setup writes all of it; each program completes a tree on its start,
// so that a system-wide install works for every user without a step by hand. Both only add
// what is missing: a value the user changed is never replaced.

#include <optional>
#include <string>

namespace platform {
class Registry;
}

namespace tandrel {

struct SettingsSetup {
    // The folder of the programs, without a trailing "/".
    std::string installDir;
    // tandrel-setup moves InstallDir to its own copy; a program's start only fills it in.
    bool replaceInstallDir = false;
    // An address to record even over one that is there ("" turns the update check off).
    std::optional<std::string> updateServer;
};

// Writes what is missing in one transaction. Returns how many initial integers it wrote.
int prepareSettingsTree(platform::Registry& reg, const SettingsSetup& setup);

// True when prepareSettingsTree(reg, {.., replaceInstallDir = false}) would write anything.
// Only reads, so a prepared tree is never locked for writing by a mere start.
bool settingsTreeIncomplete(platform::Registry& reg);

// The folder of the running program, without a trailing "/".
std::string runningProgramFolder();

// On a program's start: completes the tree in `reg` for the programs in the running program's
// folder, and makes the Send To folder when the tree was incomplete. Throws
// platform::RegistryError when the tree can't be read or written.
void completeSettingsTree(platform::Registry& reg);

// completeSettingsTree on the user's own tree, created when missing. For the launcher and the
// editor; a failure is only traced, the program then tells the user in its own way.
void completeSettingsOnStart();

} // namespace tandrel
