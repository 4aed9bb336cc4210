#pragma once
// Programs the session starts and watches (an editor for a remote file's copy). They are our
// own children, started directly from their argument list (never through a shell), in a
// session of their own so that closing a terminal or our process group leaves them alone.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tandrel::platform {

struct SpawnResult {
    pid_t pid = -1; // -1 when the program could not be started
    std::string error;
};

// argv[0] is looked up in PATH when it has no "/".
SpawnResult spawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder);

// True once the child has exited, whatever its exit code; the child is reaped then. A pid
// that is not (or no longer) our child counts as ended.
bool childEnded(pid_t pid);

} // namespace tandrel::platform
