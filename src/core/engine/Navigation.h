#pragma once
// The session's folder commands: where the server is (PWD), going to a folder (CWD, CDUP) and
// listing it. With `announce` the window is told about the new folder and shown its listing;
// without, the session moves about for an operation of its own (a transfer, a walk).

#include "core/engine/OpContext.h"
#include "core/engine/SessionFolder.h"

#include <memory>
#include <string>

namespace tandrel {

struct Navigation {
    OpContext& ctx;
    SessionFolder& folder;
    bool announce = true;

    void getServerPath();
    // Lists the current folder; the listing (empty when none came about).
    std::shared_ptr<const Listing> reloadDir();
    // CWD to `path` and list it. A folder the server refuses: the folder it is in now is
    // listed instead, after an error box.
    std::shared_ptr<const Listing> changeDir(const std::string& path);
    std::shared_ptr<const Listing> cdup();
    // The host's start folder, or the login folder when none is set.
    void goToStartFolder(const std::string& initialDir);
};

} // namespace tandrel
