#pragma once
// The suite's own Send To folder, which the session window's Send To menus mirror. A new
// folder gets three targets: the desktop folder, the documents folder and a mail message.
// A folder that exists is the user's and is left as it is, emptied or not.

#include <string>

namespace tandrel {

struct SeedResult {
    std::string folder;
    bool created = false;
};

// `dataHome` is $XDG_DATA_HOME; `desktop` the user's desktop folder. Throws
// std::runtime_error when the folder can't be made.
SeedResult seedSendToFolder(const std::string& dataHome, const std::string& desktop);

} // namespace tandrel
