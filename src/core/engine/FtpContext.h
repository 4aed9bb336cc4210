#pragma once
// What an FTP operation works with: the control connection it talks on, and the reporter,
// cancel token and host record of the operation that asked for it. Only the FTP side of the
// engine (FtpFs, the login, server-to-server copies) sees a control connection.

#include "core/engine/CancelToken.h"
#include "core/engine/ControlConnection.h"
#include "core/engine/Reporter.h"

#include <string>

namespace tandrel {

class HostRecord;

struct FtpContext {
    ControlConnection& control;
    Reporter& report;
    CancelToken& cancel;
    HostRecord& host;

    // The same connection, token and host, reporting elsewhere.
    FtpContext with(Reporter& other) const { return {control, other, cancel, host}; }

    // A command the way the pane shows it: the line in blue, then the reply in its colours.
    // `shown` replaces the line in the pane (a password, a historic spelling).
    Reply exchange(const std::string& line, const std::string& shown = {}) {
        // A line break in a name must not split the pane's line; the send refuses it anyway.
        report.message(shown.empty() ? visibleLineBreaks(line) : shown, PaneColor::Blue);
        Reply r = control.send(line);
        report.reply(r);
        return r;
    }
    // The reply to a command already sent, read and shown.
    Reply finish(int timeoutMs = ControlConnection::kReplyTimeout) {
        Reply r = control.readReply(timeoutMs);
        report.reply(r);
        return r;
    }
};

} // namespace tandrel
