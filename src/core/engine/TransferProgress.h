#pragma once
// The progress of a copy/move command, measured on the engine thread from the data connection.
// The window gets a copy of the facts with each update and words them itself.

#include "core/engine/SessionEvents.h"

#include <cstdint>
#include <string>

namespace tandrel {

class ProgressTracker {
public:
    void startCommand(bool upload, std::int64_t totalBytes, std::int64_t nowMs);
    void startFile(const std::string& from, const std::string& to, std::int64_t size,
                   std::int64_t offset);
    // `folder` as shown to the user, with its trailing separator.
    void setEstimating(const std::string& folder);
    void clearStatus();

    // One block of the current file: `count` bytes of it so far in this data transfer,
    // `doneBefore` bytes of files already completed, `filesLeft` files not yet done.
    // Returns true when the speed is a new top value (rounded bytes per second).
    bool onWork(std::uint64_t count, std::int64_t doneBefore, int filesLeft, std::int64_t nowMs,
                std::int32_t topSpeed, std::int32_t* newTop);

    const TransferFacts& facts() const { return f_; }
    std::int64_t offset() const { return offset_; }

private:
    TransferFacts f_;
    std::int64_t fileSize_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t startTick_ = 0;
    double lastSpeed_ = 0;
    std::int64_t lastSpeedTick_ = 0;
    std::int64_t lastStatusTick_ = 0;
    std::uint64_t lastWorkCount_ = 0;
};

} // namespace tandrel
