/*
 * Passes the rename to the file system, showing an error box only when the old name itself was
 * refused.
 */
#include "core/engine/ops/Rename.h"

#include "shared/Trace.h"

namespace tandrel {

bool renameRemote(OpContext& ctx, const std::string& from, const std::string& to) {
    debugTrace("rename");
    const RenameResult r = ctx.fs.rename(ctx, from, to);
    if (r.oldNameRefused)
        ctx.report.errorBox("Cannot rename " + from + ": Access denied.");
    return r.ok;
}

} // namespace tandrel
