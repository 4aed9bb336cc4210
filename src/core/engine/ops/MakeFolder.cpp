/*
 * Asks the file system to make the folder; any refusal shows an access-denied error box and
 * returns false.
 */
#include "core/engine/ops/MakeFolder.h"

#include "shared/Trace.h"

namespace tandrel {

bool makeRemoteFolder(OpContext& ctx, const std::string& name) {
    debugTrace("createDir: " + name);
    if (ctx.fs.makeFolder(ctx, name).ok)
        return true;
    ctx.report.errorBox("Cannot create '" + name + "': Access denied.");
    return false;
}

} // namespace tandrel
