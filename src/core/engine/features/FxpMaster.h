#pragma once
// The source's side of a server-to-server copy: the items walked into single files, each
// sent with PORT and RETR to the address the target's session got from its server.

#include "core/engine/FxpLink.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"

namespace tandrel {

class FxpMaster {
public:
    FxpMaster(SessionParts& parts, FxpLink& link);
    void run(const cmd::FxpMaster& c);

private:
    SessionParts& s_;
    FxpLink& link_;
};

} // namespace tandrel
