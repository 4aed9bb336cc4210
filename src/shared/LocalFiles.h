#pragma once
// Local files and folders.

#include <string>

namespace tandrel {

// Removes a file, or a folder with everything in it. A symbolic link is removed itself and
// never followed, so deleting a folder cannot reach outside it. False when anything stayed.
bool deleteFileOrFolder(const std::string& path);

// Creates every missing folder along `path`; existing ones are fine. Always true: a folder
// that could not be made shows up when the caller writes into it.
bool createFolderPath(const std::string& path);

} // namespace tandrel
