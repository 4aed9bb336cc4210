#pragma once
// What the properties windows show and what they answer. The engine fills a PropertiesInfo
// from its listing and asks with a copy (the kind picks the file's form or that of a folder or
// several items), so the window never reads a text the engine is still writing. While it adds
// up a folder's contents it posts PropertiesProgress copies. The answer comes back as a
// PropertiesAnswer through the question's reply slot; no answer means Cancel.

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

// The running totals of the walk.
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
