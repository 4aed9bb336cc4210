/*
 * Works out the per-user folder from the environment, checks it before use and builds session
 * socket paths under it, so processes of one user that see the same environment agree on every
 * path.
 */
#include "platform/ipc/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ipc {

std::string runtimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value is skipped, as if it were unset.
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/tandrel-1.2";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    return base + "/tandrel-1.2-" + std::to_string(::getuid());
}

bool preparePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a link, so a link put in the folder's place fails the directory test.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string sessionSocketPath(std::int64_t id) {
    return runtimeDir() + "/core-" + std::to_string(id) + ".sock";
}

} // namespace platform::ipc
