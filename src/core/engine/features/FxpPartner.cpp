/*
 * Helpers used by both sides of a server-to-server copy. A message to the partner goes out as a
 * ToPartner event on the reporter. An answer is awaited by polling an atomic that the caller set
 * to -1 beforehand. The copy's final reply is read in short slices, so that a stop can end the
 * wait.
 */
#include "core/engine/features/FxpPartner.h"

#include "core/engine/ControlConnection.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/SessionEvents.h"

#include <chrono>
#include <thread>

namespace tandrel {

void relayToPartner(Reporter& report, FxpWord word, std::int64_t value, std::string text) {
    report.post(ev::ToPartner{word, value, std::move(text)});
}

bool waitForPartner(const FxpLink& link, const std::atomic<bool>& quit,
                    const std::atomic<int>& value, int limitMs) {
    // The deadline is fixed at the call: with limitMs 30000 the wait gives up 30 s later. The
    // partner-gone and quit checks run at every 10 ms step.
    const std::int64_t until = nowMs() + limitMs;
    while (value == -1) {
        if (link.partnerGone || quit || nowMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Reply finalCopyReply(ControlConnection& control, Reporter& report,
                     const std::function<bool()>& stopWaiting) {
    // Short reads, so that a stop is noticed while the copy runs.
    constexpr int kFinalReplyReadMs = 2000;
    for (;;) {
        Reply r = control.readReply(kFinalReplyReadMs);
        if (!r.empty())
            report.reply(r);
        // Any code of 200 or above ends the wait, errors included; 1xx replies only loop.
        if (r.code >= 200)
            return r;
        // stopWaiting is asked only after a quiet read (code 0), so a stop never discards a reply
        // that did arrive.
        if (r.code == 0 && stopWaiting())
            return {};
    }
}

} // namespace tandrel
