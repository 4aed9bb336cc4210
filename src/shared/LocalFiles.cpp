#include "shared/LocalFiles.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel {

namespace {

// lstat on "link/" resolves the link, so trailing separators must go before we look.
std::string withoutTrailingSlashes(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

bool removeFolderContents(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ok = deleteFileOrFolder(folder + "/" + name) && ok;
    }
    closedir(dir);
    return ok;
}

} // namespace

bool deleteFileOrFolder(const std::string& path) {
    const std::string p = withoutTrailingSlashes(path);
    struct stat st {};
    if (p.empty() || lstat(p.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlink(p.c_str()) == 0;
    removeFolderContents(p);
    // A folder that kept something cannot be removed, so this also reports inner failures.
    return rmdir(p.c_str()) == 0;
}

bool createFolderPath(const std::string& path) {
    std::string stem = path.starts_with('/') ? "" : ".";
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > pos) {
            stem += '/';
            stem.append(path, pos, end - pos);
            mkdir(stem.c_str(), 0777); // an existing folder is the common case, not an error
        }
        pos = end + 1;
    }
    return true;
}

} // namespace tandrel
