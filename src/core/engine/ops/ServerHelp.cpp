#include "core/engine/ops/ServerHelp.h"

#include "shared/Trace.h"

namespace tandrel {

std::vector<std::string> showServerHelp(FtpContext& ctx) {
    debugTrace("serverHelp");
    ctx.report.post(ev::ServerHelpWindow{true});
    // Straight on the connection: the reporter would put the exchange into the pane.
    const Reply r = ctx.control.send("HELP");
    std::vector<std::string> lines{"HELP", ""};
    lines.insert(lines.end(), r.lines.begin(), r.lines.end());
    ctx.report.post(ev::ServerHelp{lines});
    return lines;
}

} // namespace tandrel
