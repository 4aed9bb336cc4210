#pragma once
// What a desktop needs to offer the launcher: an application-menu entry that also names it as
// a handler of ftp: addresses and site link files, the link files' MIME type, and the icon.
// Nothing here makes the launcher the default handler of anything; that is the user's choice.
// The editor gets a hidden entry and its icon, so that task bars name and show its windows.

#include <string>
#include <vector>

namespace setup {

// `entry` (a desktop entry's text) with the program of its Exec line replaced by `program`,
// quoted as the entry format requires; the field codes after it stay.
std::string desktopEntryFor(const std::string& entry, const std::string& program);

// An argument of an Exec line: kept as is when plain, else quoted and escaped.
std::string execArgument(const std::string& arg);

struct InstalledFile {
    std::string path;
    bool written = false;
};

// Writes the files under `dataHome` ($XDG_DATA_HOME) and refreshes the desktop's caches with
// update-mime-database and update-desktop-database where they are installed. Returns the files;
// throws std::runtime_error when one can't be written.
std::vector<InstalledFile> installDesktopFiles(const std::string& dataHome,
                                               const std::string& installDir);

} // namespace setup
