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
    // The processor time of all threads so far: on a busy machine the wall clock mostly
    // measures the other programs, this one what the start itself costs.
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::lock_guard lock(mutex);
    if (!seen.insert(name).second)
        return;
    std::fprintf(stderr, "start-mark %s %lld%09ld %lld\n", name, static_cast<long long>(now.tv_sec),
                 now.tv_nsec, static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000);
    std::fflush(stderr);
}

} // namespace tandrel
