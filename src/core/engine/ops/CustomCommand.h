#pragma once
// A command line the user typed ("CUST"), sent as it is and answered in the pane.

#include "core/engine/FtpContext.h"

#include <string>

namespace tandrel {

// A line holding CR or LF is refused by the connection (with its red line) and gets no reply.
Reply sendCustomCommand(FtpContext& ctx, const std::string& line);

} // namespace tandrel
