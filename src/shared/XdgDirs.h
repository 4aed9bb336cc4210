#pragma once
// The XDG base and user folders, read from the environment on every call so that tests (and a
// user who changes them) are honoured without a restart.

#include <string>
#include <vector>

namespace tandrel::xdg {

std::string homeDir();
// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME or their defaults under the home folder.
// A relative value is ignored, as the base-directory rules require.
std::string configHome();
std::string dataHome();
std::string cacheHome();
// $XDG_CONFIG_DIRS and $XDG_DATA_DIRS, most important first.
std::vector<std::string> configDirs();
std::vector<std::string> dataDirs();

// A folder of user-dirs.dirs ("TEMPLATES" for XDG_TEMPLATES_DIR), "" when it is not defined.
// The file says "$HOME" for a folder the user switched off; that reads as "" too.
std::string userDir(const std::string& name);

// Creates the missing folders of `path` owner-only (0700). True when it is a folder afterwards.
bool makePrivatePath(const std::string& path);

} // namespace tandrel::xdg
