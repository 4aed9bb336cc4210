#pragma once
// Milestones of a session's start, for measuring where the time to the first painted listing
// goes (bench/session_start.sh). With TANDREL_START_MARKS=1 in the environment each mark
// prints "start-mark <name> <wall clock in ns> <processor time of the process in us>" to
// stderr, the first time it is reached;
// otherwise a mark costs one test of a flag.

namespace tandrel {

void startMark(const char* name);
// True once `name` was marked (always false while the marks are off).
bool startMarkReached(const char* name);

} // namespace tandrel
