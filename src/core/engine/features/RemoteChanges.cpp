#include "core/engine/features/RemoteChanges.h"

#include "core/engine/ops/CopyOnServer.h"
#include "core/engine/ops/Delete.h"
#include "core/engine/ops/MakeFolder.h"
#include "core/engine/ops/Rename.h"
#include "core/engine/ops/ServerHelp.h"
#include "shared/Trace.h"

namespace tandrel {

RemoteChanges::RemoteChanges(SessionParts& parts) : s_(parts) {}

void RemoteChanges::handle(const cmd::MakeFolder& c) {
    makeRemoteFolder(s_.ctx, c.name);
}

void RemoteChanges::handle(const cmd::Rename& c) {
    // A renamed folder is gone under its old name: the window's tree must not offer it.
    if (renameRemote(s_.ctx, c.from, c.to))
        s_.folder.forgetKnown(c.from.starts_with('/') ? c.from : s_.folder.path() + c.from);
}

void RemoteChanges::handle(const cmd::Delete& c) {
    debugTrace("deleteFiles: " + std::to_string(c.items.size()) + " items");
    const std::string start = s_.folder.path();
    const std::vector<DeleteItem> items = deleteItemsOf(c.items);
    const DeleteResult result = RemoteDelete(s_.ctx).run(items);
    // Every folder that went is forgotten; one that is still there is simply visited again.
    for (const DeleteItem& item : items)
        if (item.folder)
            s_.folder.forgetKnown(item.path);
    // The listing must not be taken for cancelled as well: the window is to see what is left.
    s_.cancel.reset();
    s_.navigation().changeDir(start);
    reportDeleteResult(s_.report, result);
}

void RemoteChanges::handle(const cmd::CopyOnServer& c) {
    ServerCopy copy(s_.ctx, s_.batch, s_.navigation());
    if (c.move)
        copy.move(c.items, c.target);
    else
        copy.copy(c.items, c.target);
}

void RemoteChanges::handle(const cmd::Custom& c) {
    if (!s_.ctx.fs.offers(FsFeature::RawCommands)) {
        s_.report.message("Commands run on the server side only over FTP; this session uses SFTP.",
                          PaneColor::Red);
        return;
    }
    s_.ctx.fs.rawCommand(s_.ctx, c.line);
}

void RemoteChanges::handle(const cmd::ServerHelp&) {
    if (s_.ctx.fs.offers(FsFeature::ServerHelp))
        showServerHelp(s_.ftp);
    else
        s_.report.message("SFTP servers give no help text; this is an FTP command.",
                          PaneColor::Red);
}

} // namespace tandrel
