/*
 * Reads the XDG base folders and user folders from the environment and from user-dirs.dirs on
 * every call, with no caching. Environment values count only when absolute, and every returned
 * path has its trailing slashes stripped. homeDir underlies every default, so an empty home gives
 * defaults such as "/.config". makePrivatePath creates a path one level at a time with owner-only
 * folders.
 */
#include "shared/XdgDirs.h"

#include "shared/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel::xdg {

namespace {

std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // Unset or relative values read as "", which sends the caller to its default.
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string baseDir(const char* var, const char* fallbackUnderHome) {
    std::string dir = absoluteEnv(var);
    return dir.empty() ? homeDir() + "/" + fallbackUnderHome : stripTrailingChar(dir, '/');
}

std::vector<std::string> dirList(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    // An unset or empty variable uses the fallback list.
    const std::string list = (v && *v) ? v : fallback;
    std::vector<std::string> dirs;
    std::size_t pos = 0;
    // The "<=" gives the part after the last colon a pass of its own; relative and empty parts are
    // dropped: "/a/:rel::/b" gives "/a" and "/b".
    while (pos <= list.size()) {
        const std::size_t colon = std::min(list.find(':', pos), list.size());
        const std::string dir = list.substr(pos, colon - pos);
        if (dir.starts_with('/'))
            dirs.push_back(stripTrailingChar(dir, '/'));
        pos = colon + 1;
    }
    return dirs;
}

} // namespace

std::string homeDir() {
    // HOME first, then the password database; "" when both fail.
    if (const char* home = std::getenv("HOME"); home && *home)
        return stripTrailingChar(home, '/');
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return stripTrailingChar(pw->pw_dir, '/');
    return {};
}

std::string configHome() {
    return baseDir("XDG_CONFIG_HOME", ".config");
}
std::string dataHome() {
    return baseDir("XDG_DATA_HOME", ".local/share");
}
std::string cacheHome() {
    return baseDir("XDG_CACHE_HOME", ".cache");
}

std::vector<std::string> configDirs() {
    return dirList("XDG_CONFIG_DIRS", "/etc/xdg");
}
std::vector<std::string> dataDirs() {
    return dirList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::string userDir(const std::string& name) {
    std::ifstream in(configHome() + "/user-dirs.dirs");
    const std::string key = "XDG_" + name + "_DIR=";
    const std::string home = homeDir();
    std::string line;
    // The key must start the line; the first line with it decides, even when its value is
    // rejected.
    while (std::getline(in, line)) {
        if (!line.starts_with(key))
            continue;
        std::string value = line.substr(key.size());
        // Only a value in double quotes is accepted.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        std::string path;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // A backslash keeps the character after it, so an escaped quote or backslash reads
            // literally.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            path += value[i];
        }
        // "$HOME/Templates" becomes the home folder followed by "/Templates".
        if (path.starts_with("$HOME"))
            path = home + path.substr(5);
        path = stripTrailingChar(path, '/');
        // After the strip, "$HOME" and "$HOME/" both equal home and read as "".
        if (!path.starts_with('/') || path == home)
            return {};
        return path;
    }
    return {};
}

// Each prefix gets mkdir with mode 0700 and its result is not checked: an existing folder keeps
// its mode and success is judged only by the final stat.
bool makePrivatePath(const std::string& path) {
    std::string stem;
    std::size_t pos = path.starts_with('/') ? 1 : 0;
    stem = path.substr(0, pos);
    while (pos < path.size()) {
        const std::size_t slash = std::min(path.find('/', pos), path.size());
        // Empty segments from "//" are skipped: "/a//b" creates "/a" and then "/a/b".
        if (slash > pos) {
            stem.append(path, pos, slash - pos);
            mkdir(stem.c_str(), 0700);
            stem += '/';
        }
        pos = slash + 1;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace tandrel::xdg
