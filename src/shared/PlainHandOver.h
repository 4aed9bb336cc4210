#pragma once
// The hand-over slot (connect\ in the settings tree) read by a session program started with
// START: the connection written in plain values, each scrambled. Writing it also empties the
// other kinds of hand-over, so a value left behind by a start that failed can't take the place
// of the connection asked for now.
//
// The password goes this way too, scrambled, even when saved passwords live in the keyring: it
// may be one the user typed and did not want kept, and the session blanks the slot as the first
// thing it does, before it judges what it read. Saving it for good is the session's business
// after the login (HostInfo), which puts it in the keyring when there is one.

#include <string>

namespace tandrel {

struct PlainHandOverValues {
    std::string host, port, username, password, initialDir;
};

void storePlainHandOver(const PlainHandOverValues& values);
// Empties the slot of every kind of hand-over; never throws (a failure is traced).
void clearStoredHandOver();

} // namespace tandrel
