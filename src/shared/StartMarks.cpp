#include "shared/StartMarks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace tandrel {

namespace {

bool on() {
    static const bool enabled = [] {
        const char* v = std::getenv("TANDREL_START_MARKS");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

// Marks come from the window's thread and the engine's; a reconnect must not mark again.
std::mutex mutex;
std::set<std::string> seen;

} // namespace

bool startMarkReached(const char* name) {
    if (!on())
        return false;
    std::lock_guard lock(mutex);
    return seen.count(name) != 0;
}

void startMark(const char* name) {
    if (!on())
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::lock_guard lock(mutex);
    if (!seen.insert(name).second)
        return;
    std::fprintf(stderr, "start-mark %s %lld%09ld\n", name, static_cast<long long>(now.tv_sec),
                 now.tv_nsec);
    std::fflush(stderr);
}

} // namespace tandrel
