#pragma once
// The launcher's messages from its update worker to its window: a number, two parameters, a
// payload and, for a question, the slot its answer comes back on. (The session window has
// typed events of its own: core/engine/SessionEvents.h.)

#include "shared/EventPort.h"

#include <any>
#include <cstdint>
#include <memory>

namespace tandrel {

struct WindowMessage {
    // A constructor rather than an aggregate, so a message can name only its first fields.
    WindowMessage(int number = 0, std::intptr_t w = 0, std::intptr_t l = 0, std::any data = {},
                  std::shared_ptr<AnswerSlot<std::any>> answer = nullptr)
        : n(number), wParam(w), lParam(l), payload(std::move(data)), reply(std::move(answer)) {}

    int n = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::any payload;
    std::shared_ptr<AnswerSlot<std::any>> reply; // set for questions only
};

inline std::shared_ptr<ReplySlot> replySlotOf(const WindowMessage& m) {
    return m.reply;
}

using WindowPort = EventPort<WindowMessage>;

} // namespace tandrel
