#pragma once
// The file types the New menu offers: one per file in the user's templates folder
// (XDG_TEMPLATES_DIR), then one per KDE template desktop file ($XDG_DATA_HOME/templates and
// $XDG_DATA_DIRS/templates) whose source is a file. Reading never fails: what can't be read
// is left out, and without a templates folder the list is empty.

#include <string>
#include <vector>

namespace tandrel {

struct NewFileType {
    // 0 an empty file, 2 a copy of the template file in `data`. (1, a file made by a command,
    // and 3, bytes stored with the type, have no desktop equivalent.)
    int kind = 2;
    std::string data;      // the template's absolute path
    std::string typeName;  // "Text Document"
    std::string extension; // ".txt"; "" for a name without one
    std::string icon;      // a theme icon name the desktop file gives; "" when none
};

// `templatesDir` may be "" (the user has none); `kdeFolders` are the folders of the KDE
// template desktop files.
std::vector<NewFileType> readNewFileTypes(const std::string& templatesDir,
                                          const std::vector<std::string>& kdeFolders);
// The same for this user's desktop.
std::vector<NewFileType> readNewFileTypes();

// [Desktop Entry] of a desktop file: key -> value, escapes undone; localised keys left out.
// Empty when the file can't be read or has no such group.
struct DesktopKeys {
    std::vector<std::pair<std::string, std::string>> values;
    std::string get(const std::string& key) const;
};
DesktopKeys readDesktopKeys(const std::string& path);

} // namespace tandrel
