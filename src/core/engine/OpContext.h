#pragma once
// What every operation works with: the control connection it talks on, the reporter it tells,
// the cancel token it watches and the host record it reads its settings from. An operation
// keeps everything else as its own state, so the same operation runs for the session window,
// for a worker of the transfer pool and inside a walk of a remote tree.

#include "core/engine/ControlConnection.h"
#include "core/engine/Reporter.h"

#include <atomic>
#include <functional>
#include <string>

namespace tandrel {

class HostRecord;

// Cancel from the user (a Cancel button, or a failure that ends the command) and the stop
// words written into the command slot while a command runs.
class CancelToken {
public:
    explicit CancelToken(std::atomic<bool>& flag, std::function<bool(const char*)> slotHolds = {})
        : flag_(flag), slotHolds_(std::move(slotHolds)) {}
    bool requested() const { return flag_; }
    void request() { flag_ = true; }
    void reset() { flag_ = false; }
    // True when the command slot now holds exactly `word` ("ABORT", "CANCELDELETE", ...).
    bool interrupted(const char* word) const { return slotHolds_ && slotHolds_(word); }

private:
    std::atomic<bool>& flag_;
    std::function<bool(const char*)> slotHolds_;
};

struct OpContext {
    ControlConnection& control;
    Reporter& report;
    CancelToken& cancel;
    HostRecord& host;

    // The same connection, token and host, reporting elsewhere.
    OpContext with(Reporter& other) const { return {control, other, cancel, host}; }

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
