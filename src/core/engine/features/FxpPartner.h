#pragma once
// What both sides of a server-to-server copy do with their partner session: tell it something
// through the windows, and wait, bounded, for its answer.

#include "core/engine/FxpLink.h"
#include "core/engine/Reply.h"
#include "core/engine/Reporter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tandrel {

class ControlConnection;

void relayToPartner(Reporter& report, FxpWord word, std::int64_t value, std::string text = {});

// Waits in 10 ms steps while `value` is -1. False when the partner went away, the session is
// ending or the limit passed.
bool waitForPartner(const FxpLink& link, const std::atomic<bool>& quit,
                    const std::atomic<int>& value, int limitMs);

// Reads the final reply of a copy's transfer command, each reply shown as it comes; the 1xx
// replies mean the copy goes on. The server may stay silent for as long as the copy runs, so
// after each quiet read `stopWaiting` decides whether to give up; an empty reply then.
Reply finalCopyReply(ControlConnection& control, Reporter& report,
                     const std::function<bool()>& stopWaiting);

} // namespace tandrel
