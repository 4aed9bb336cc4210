#pragma once
// How a session program learns its server: the launcher leaves exactly one hand-over under
// connect\ (a site link file, an upload from the file manager, or the values of the connect
// dialog) and starts the program. The program consumes it once, so a second start without a
// new hand-over finds no server.

#include "shared/ConnectProtocol.h"
#include "shared/HostInfo.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace tandrel {

enum class HandOverSource { LinkFile, ShellUpload, Plain };

struct HandOver {
    HandOverSource source = HandOverSource::Plain;
    // The program must end: with `errorBox` shown first, or silently when that is empty.
    bool halt = false;
    std::string errorBox;
    std::string haltReason; // for the trace and for tests; never shown
    // host, port, username, password, initialDir and savePasswords; the rest is the host
    // record's business.
    ThostInfo info;
    // The protocol the user chose; nothing where the hand-over names none (the host's record
    // then decides).
    std::optional<ConnectProtocol> protocol;
    // Issued after every completed login (the upload of a file-manager start).
    std::string pendingStartCommand;
};

// Reads and consumes the hand-over. Traces what it read, with the password masked.
HandOver readHandOver(platform::Registry& reg);

// A port as the hand-over texts carry it: decimal digits only, blanks around them allowed.
std::optional<long long> parseWholeNumber(std::string_view text);

} // namespace tandrel
