#pragma once
// The server's own help text ("HELP"), for the server-help window only: neither the command
// nor its reply goes to the message pane.

#include "core/engine/FtpContext.h"

#include <string>
#include <vector>

namespace tandrel {

// Shows the server-help window, asks, and hands the window "HELP", an empty line and the
// reply lines. Returns those lines.
std::vector<std::string> showServerHelp(FtpContext& ctx);

} // namespace tandrel
