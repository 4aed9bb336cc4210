#pragma once
// What both sides of a server-to-server copy do with their partner session: tell it something
// through the windows, and wait, bounded, for its answer.

#include "core/engine/FxpLink.h"
#include "core/engine/Reporter.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tandrel {

void relayToPartner(Reporter& report, FxpWord word, std::int64_t value, std::string text = {});

// Waits in 10 ms steps while `value` is -1. False when the partner went away, the session is
// ending or the limit passed.
bool waitForPartner(const FxpLink& link, const std::atomic<bool>& quit,
                    const std::atomic<int>& value, int limitMs);

} // namespace tandrel
