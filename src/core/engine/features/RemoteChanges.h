#pragma once
// The session's commands that change the server's files, or talk to the server for the user.
// Each is an operation of ops/; the session only adds where it goes afterwards.

#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"

namespace tandrel {

class RemoteChanges {
public:
    explicit RemoteChanges(SessionParts& parts);
    void handle(const cmd::MakeFolder& c);
    void handle(const cmd::Rename& c);
    void handle(const cmd::Delete& c);
    void handle(const cmd::CopyOnServer& c);
    void handle(const cmd::Custom& c);
    void handle(const cmd::ServerHelp&);

private:
    SessionParts& s_;
};

} // namespace tandrel
