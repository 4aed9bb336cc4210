#pragma once
// The one-command slot between the session window and its engine thread.
//
// The window waits until the engine is idle and the slot empty, places a command, and waits
// again until the engine has finished it (the engine empties the slot only then). The engine's
// own commands ("NOOP", "-POL") go only into an empty slot under the same lock, so they can never
// overwrite what the window has just placed. Interrupt words ("ABORT", ...) are written over a
// running command without waiting; the running operation compares the whole slot with its word.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tandrel {

class CommandSlot {
public:
    // Window side.
    bool isIdle() const {
        std::lock_guard guard(lock_);
        return !busy_ && text_.empty();
    }
    bool isBusy() const {
        std::lock_guard guard(lock_);
        return busy_;
    }
    // Places a command when the slot is empty and the engine idle; false otherwise.
    bool place(const std::string& command) {
        {
            std::lock_guard guard(lock_);
            if (busy_ || !text_.empty())
                return false;
            text_ = command;
        }
        cv_.notify_all();
        return true;
    }
    // Writes an interrupt word whatever the slot holds.
    void interrupt(const std::string& word) {
        {
            std::lock_guard guard(lock_);
            text_ = word;
        }
        cv_.notify_all();
    }
    std::string peek() const {
        std::lock_guard guard(lock_);
        return text_;
    }

    // Engine side: the engine's own commands, only into an empty slot.
    bool placeIfEmpty(const std::string& command) {
        std::lock_guard guard(lock_);
        if (!text_.empty())
            return false;
        text_ = command;
        return true;
    }
    // Waits up to `wait` for a command. On one: marks the engine busy, cuts the slot to the
    // four-character code (what an interrupt is compared against) and returns the full text.
    std::optional<std::string> take(std::chrono::milliseconds wait) {
        std::unique_lock guard(lock_);
        cv_.wait_for(guard, wait, [&] { return !text_.empty(); });
        if (text_.empty())
            return std::nullopt;
        std::string full = text_;
        text_ = text_.substr(0, 4);
        busy_ = true;
        return full;
    }
    // The command is done: the slot empties and the engine is idle again.
    void finish() {
        {
            std::lock_guard guard(lock_);
            text_.clear();
            busy_ = false;
        }
        cv_.notify_all();
        if (onIdle_)
            onIdle_();
    }
    // Busy without a command (start-up, reconnect).
    void setBusy(bool busy) {
        {
            std::lock_guard guard(lock_);
            busy_ = busy;
        }
        if (!busy && onIdle_)
            onIdle_();
    }
    // Called on the engine's thread each time it becomes idle, so a window waiting for that
    // can be woken rather than poll. Set before the engine starts.
    void setOnIdle(std::function<void()> wake) { onIdle_ = std::move(wake); }
    // True when the slot now holds exactly `word` (an interrupt reached the running command).
    bool holds(const std::string& word) const {
        std::lock_guard guard(lock_);
        return text_ == word;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    std::string text_;
    bool busy_ = false;
    std::function<void()> onIdle_;
};

} // namespace tandrel
