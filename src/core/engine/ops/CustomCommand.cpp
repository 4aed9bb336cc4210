/*
 * Sends a typed command line unchanged and returns the server's reply.
 */
#include "core/engine/ops/CustomCommand.h"

namespace tandrel {

Reply sendCustomCommand(FtpContext& ctx, const std::string& line) {
    return ctx.exchange(line, "User command: " + line);
}

} // namespace tandrel
