#include "core/engine/features/FxpPartner.h"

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
    const std::int64_t until = nowMs() + limitMs;
    while (value == -1) {
        if (link.partnerGone || quit || nowMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace tandrel
