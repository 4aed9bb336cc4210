/*
 * Starts a program from its argument list with posix_spawnp, in a new session and with an empty
 * signal mask, and later polls it with a non-blocking waitpid. childEnded both tests for the exit
 * and reaps the child.
 */
#include "platform/process/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tandrel::platform {

SpawnResult spawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder) {
    SpawnResult result;
    if (argv.empty() || argv.front().empty()) {
        result.error = "no program given";
        return result;
    }
    // The pointers borrow argv's strings, which outlive the spawn call; posix_spawnp needs the
    // closing null entry.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // The calling thread may block signals the program expects to receive.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args.front(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not set errno.
    if (rc != 0) {
        result.error = std::strerror(rc);
        return result;
    }
    result.pid = pid;
    return result;
}

bool childEnded(pid_t pid) {
    if (pid <= 0)
        return true;
    int status = 0;
    // With WNOHANG, 0 means the child still runs; ECHILD means the pid is not our child or was
    // already reaped.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
        return true;
    return r < 0 && errno == ECHILD;
}

} // namespace tandrel::platform
