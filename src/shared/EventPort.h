#pragma once
// How worker threads reach a window: events, posted (queued) or sent (the sender waits until
// the window's handler has run), and questions whose answer comes back through a one-shot
// slot. No Qt in here, so that the engine and its tests can use it without a window; the
// window's port (qtplatform/messages/QtWindowPort.h) is the real implementation and the tests
// have recording ones.
//
// An event type tells the port which slot waits for an answer with a function
// `std::shared_ptr<ReplySlot> replySlotOf(const Event&)` found next to it: the port releases
// that slot when the event can never be handled.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace tandrel {

// What a port knows of a question's answer: it can give it up for the window.
class ReplySlot {
public:
    virtual ~ReplySlot() = default;
    // Releases the waiter without an answer (the window is going away).
    virtual void abandon() = 0;
    virtual bool answered() const = 0;
};

// The one-shot channel an answer of type T travels back on. The first answer (or the
// abandonment) wins; an answer can never be read before it was given.
template <class T> class AnswerSlot final : public ReplySlot {
public:
    void answer(T value) { settle(std::move(value)); }
    void abandon() override { settle(std::nullopt); }
    // Empty when the slot was abandoned.
    std::optional<T> wait() {
        std::unique_lock guard(lock_);
        cv_.wait(guard, [&] { return done_; });
        return value_;
    }
    // Waits at most `limit`; true when the answer (or the abandonment) has come.
    bool waitFor(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return cv_.wait_for(guard, limit, [&] { return done_; });
    }
    bool answered() const override {
        std::lock_guard guard(lock_);
        return done_;
    }

private:
    void settle(std::optional<T> value) {
        {
            std::lock_guard guard(lock_);
            if (done_)
                return;
            value_ = std::move(value);
            done_ = true;
        }
        cv_.notify_all();
    }

    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool done_ = false;
    std::optional<T> value_;
};

template <class Event> class EventPort {
public:
    virtual ~EventPort() = default;
    // Queued; handled later on the window thread, in order with every other event.
    virtual void post(Event e) = 0;
    // Returns when the window's handler has run; false when the window is shutting down.
    virtual bool send(Event e) = 0;
};

} // namespace tandrel
