#pragma once
// The hand-over slot (connect\ in the settings tree) read by a session program started with
// START: the connection written in plain values, each scrambled. Writing it also empties the
// other kinds of hand-over, so a value left behind by a start that failed can't take the place
// of the connection asked for now.

#include <string>

namespace tandrel {

struct PlainHandOverValues {
    std::string host, port, username, password, initialDir;
};

void storePlainHandOver(const PlainHandOverValues& values);
// Empties the slot of every kind of hand-over; never throws (a failure is traced).
void clearStoredHandOver();

} // namespace tandrel
