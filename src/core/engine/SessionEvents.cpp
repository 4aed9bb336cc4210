/*
 * Finds the reply slot of a session event: std::visit checks at compile time whether the held
 * alternative is an Asked question, returning its reply or else null.
 */
#include "core/engine/SessionEvents.h"

#include <type_traits>

namespace tandrel {

namespace {

template <class T> struct IsAsked : std::false_type {};
template <class Q> struct IsAsked<Asked<Q>> : std::true_type {};

} // namespace

std::shared_ptr<ReplySlot> replySlotOf(const SessionEvent& e) {
    return std::visit(
        [](const auto& event) -> std::shared_ptr<ReplySlot> {
            if constexpr (IsAsked<std::decay_t<decltype(event)>>::value)
                return event.reply;
            else
                return nullptr;
        },
        e);
}

} // namespace tandrel
