#pragma once
// The hand-over slot (connect\ in the settings tree) read by a session program started with
// START: the connection written in plain values, each scrambled. Writing it also empties the
// other kinds of hand-over, so a value left behind by a start that failed can't take the place
// of the connection asked for now.
//
// With a keyring the password does not go through the settings file at all: it waits in the
// keyring's hand-over entry, "PasswordInKeyring" says so, and the session takes it out as the
// first thing it does. Only without a keyring (or when it refused, or did not answer within a
// few seconds because it waits for the user to unlock it) is it scrambled into the slot.
// Saving it for good is the session's business after the login (HostInfo).

#include <string>
#include <string_view>

namespace tandrel {

inline constexpr std::string_view kPasswordInKeyring = "PasswordInKeyring";
// The protocol's word (see ConnectProtocol.h); absent from a launcher that predates SFTP.
inline constexpr std::string_view kHandOverProtocol = "Protocol";

struct PlainHandOverValues {
    std::string host, port, username, password, initialDir;
    std::string protocol; // a protocol word; empty: the host's record decides
};

// On the window thread.
void storePlainHandOver(const PlainHandOverValues& values);
// Empties the slot of every kind of hand-over; never throws (a failure is traced).
void clearStoredHandOver();

} // namespace tandrel
