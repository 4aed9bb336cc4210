#pragma once
// What the properties windows show and what they answer. The engine fills a PropertiesInfo
// from its listing and posts a copy with MsgSinglePropertiesVisibility (a file) or
// MsgMultiPropertiesVisibility (a folder, lParam 0, or several items, lParam 1), so the window
// never reads a text the engine is still writing. While it adds up a folder's contents it
// posts PropertiesProgress copies with MsgMultiPropertiesUpdate. The answer comes back as a
// PropertiesAnswer through the show message's reply slot; an empty reply means Cancel.

#include "shared/Permissions.h"

#include <string>

namespace tandrel {

enum class PropertiesKind { File, Folder, Multiple };

struct PropertiesInfo {
    PropertiesKind kind = PropertiesKind::File;
    bool nameEditable = true;
    bool isLink = false;
    std::string itemName;
    // Empty for a plain file: the window names its type the way its file list does.
    std::string typeText;
    std::string opensWith; // the window fills it in: the engine knows no desktop
    // The item's folder ("/pub/"); the window puts its host in front. Empty when there are
    // several items (locationText says so then).
    std::string folderPath;
    std::string locationText;
    std::string sizeText;       // files
    std::string folderSizeText; // folders and several items
    std::string containsText;   // folders and several items
    std::string dateText;
    std::string numericText;
    PermissionFlags permissions{};
};

// MsgMultiPropertiesUpdate: the running totals of the walk.
struct PropertiesProgress {
    std::string folderSizeText;
    std::string containsText;
};

struct PropertiesAnswer {
    // "OK"; "CANCEL" from the file's form, "Cancel" from the other.
    std::string answer;
    std::string itemName;
    std::string numericText;
    // The folder form's "Apply to all files and folders inside".
    bool recursive = false;
    bool ok() const { return answer == "OK"; }
};

} // namespace tandrel
