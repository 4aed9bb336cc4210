// The session's commands that change the server's files, or talk to the server for the user.
// Each is an operation of ops/; the session only adds where it goes afterwards.

#include "core/engine/CommandArgs.h"
#include "core/engine/SessionEngine.h"
#include "core/engine/ops/CopyOnServer.h"
#include "core/engine/ops/Delete.h"
#include "core/engine/ops/MakeFolder.h"
#include "core/engine/ops/Rename.h"
#include "core/engine/ops/ServerHelp.h"
#include "shared/Trace.h"

namespace tandrel {

void SessionEngine::makeFolder(const std::string& name) {
    makeRemoteFolder(ctx_, name);
}

void SessionEngine::renameItem(const std::string& arg) {
    const CommandItems names = splitCommandItems(arg);
    if (names.items.size() == 2) {
        // A renamed folder is gone under its old name: the window's tree must not offer it.
        if (renameRemote(ctx_, names.items[0], names.items[1])) {
            const std::string& old = names.items[0];
            folder_.forgetKnown(old.starts_with('/') ? old : folder_.path() + old);
        }
    } else
        report_.message("Internal error: cannot read the names to rename: " + arg, PaneColor::Red);
}

void SessionEngine::deleteItems(const std::string& arg) {
    debugTrace("deleteFiles: " + arg);
    const std::string start = folder_.path();
    const std::vector<DeleteItem> items = parseDeleteItems(arg);
    const DeleteResult result = RemoteDelete(ctx_).run(items);
    // Every folder that went is forgotten; one that is still there is simply visited again.
    for (const DeleteItem& item : items)
        if (item.folder)
            folder_.forgetKnown(item.path);
    // The listing must not be taken for cancelled as well: the window is to see what is left.
    cancel_.reset();
    navigation().changeDir(start);
    reportDeleteResult(report_, result);
}

void SessionEngine::copyOnServer(const std::string& arg) {
    ServerCopy(ctx_, batch_, navigation()).copy(arg);
}

void SessionEngine::moveOnServer(const std::string& arg) {
    ServerCopy(ctx_, batch_, navigation()).move(arg);
}

void SessionEngine::customCommand(const std::string& line) {
    ctx_.fs.rawCommand(ctx_, line);
}

void SessionEngine::serverHelp(const std::string&) {
    if (ctx_.fs.offers(FsFeature::ServerHelp))
        showServerHelp(ftp_);
}

} // namespace tandrel
