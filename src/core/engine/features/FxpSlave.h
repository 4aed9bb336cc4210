#pragma once
// The target's side of a server-to-server copy, one file per command: PASV and STOR on
// this session's server, the address handed to the source's session.

#include "core/engine/FxpLink.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"

namespace tandrel {

class FxpSlave {
public:
    FxpSlave(SessionParts& parts, FxpLink& link);
    void run();

private:
    SessionParts& s_;
    FxpLink& link_;
};

} // namespace tandrel
