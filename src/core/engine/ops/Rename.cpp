#include "core/engine/ops/Rename.h"

#include "shared/Trace.h"

namespace tandrel {

bool renameRemote(OpContext& ctx, const std::string& from, const std::string& to) {
    debugTrace("rename");
    // Only "350" means the server holds the old name and waits for the new one; any other
    // answer (or a name the connection would not send) ends the rename here.
    if (!ctx.exchange("RNFR " + from).intermediate()) {
        ctx.report.errorBox("Cannot rename " + from + ": Access denied.");
        return false;
    }
    return ctx.exchange("RNTO " + to).positive();
}

} // namespace tandrel
