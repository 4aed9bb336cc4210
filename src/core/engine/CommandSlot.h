#pragma once
// The one-command slot between the session window and its engine thread.
//
// The window waits until the engine is idle and the slot empty, places a command, and waits
// again until the engine has finished it (the engine empties the slot only then). The engine's
// own commands (keep-alive, the watch over edited files) go only into an empty slot under the
// same lock, so they can never overwrite what the window has just placed. A stop word is
// written over a running command without waiting; the running operation looks for its word.
// Written before the engine took the command, it withdraws the command instead.

#include "core/engine/SessionCommand.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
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
        return !busy_ && !pending_ && !stop_;
    }
    bool isBusy() const {
        std::lock_guard guard(lock_);
        return busy_;
    }
    // Places a command when the slot is empty and the engine idle; false otherwise.
    bool place(SessionCommand command) {
        {
            std::lock_guard guard(lock_);
            if (busy_ || pending_ || stop_)
                return false;
            pending_ = std::move(command);
        }
        cv_.notify_all();
        return true;
    }
    // Writes a stop word whatever the slot holds.
    void interrupt(StopWord word) {
        {
            std::lock_guard guard(lock_);
            pending_.reset();
            stop_ = word;
        }
        cv_.notify_all();
    }
    // The stop word written since the running command began, if any.
    std::optional<StopWord> stopWord() const {
        std::lock_guard guard(lock_);
        return stop_;
    }
    // The name of the command the engine is running, for traces; empty when idle.
    std::string running() const {
        std::lock_guard guard(lock_);
        return running_;
    }
    // True when nothing waits in the slot (a running command does not count).
    bool empty() const {
        std::lock_guard guard(lock_);
        return !pending_ && !stop_;
    }

    // Engine side: the engine's own commands, only into an empty slot.
    bool placeIfEmpty(SessionCommand command) {
        std::lock_guard guard(lock_);
        if (pending_ || stop_)
            return false;
        pending_ = std::move(command);
        return true;
    }
    // Waits up to `wait` for a command. On one: marks the engine busy and returns it. A stop
    // word alone in the slot stopped nothing: it is cleared and the engine stays idle.
    std::optional<SessionCommand> take(std::chrono::milliseconds wait) {
        std::optional<SessionCommand> taken;
        bool cleared = false;
        {
            std::unique_lock guard(lock_);
            cv_.wait_for(guard, wait, [&] { return pending_ || stop_; });
            if (pending_) {
                taken = std::move(pending_);
                pending_.reset();
                busy_ = true;
                running_ = commandName(*taken);
            } else if (stop_)
                cleared = true;
            stop_.reset();
        }
        if (cleared) {
            cv_.notify_all();
            if (onIdle_)
                onIdle_();
        }
        return taken;
    }
    // The command is done: the slot empties and the engine is idle again.
    void finish() {
        {
            std::lock_guard guard(lock_);
            pending_.reset();
            stop_.reset();
            busy_ = false;
            running_ = "";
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
    // True when `word` has reached the running command.
    bool holds(StopWord word) const {
        std::lock_guard guard(lock_);
        return stop_ == word;
    }
    // The same by the word's text, the way operations name the word they watch for.
    bool holds(const char* word) const {
        std::lock_guard guard(lock_);
        return stop_ && std::strcmp(stopWordText(*stop_), word) == 0;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    std::optional<SessionCommand> pending_;
    std::optional<StopWord> stop_;
    bool busy_ = false;
    const char* running_ = "";
    std::function<void()> onIdle_;
};

} // namespace tandrel
