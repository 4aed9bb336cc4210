#pragma once
// The texts of the copy/move window, computed on the engine thread from the progress of the
// data connection. The window gets a copy with each update.

#include "core/engine/SessionEvents.h"

#include <cstdint>
#include <string>

namespace tandrel {

// "first 10 characters" + marker + "last 36 characters" for paths longer than 45.
std::string shortenTransferPath(const std::string& path, const std::string& marker);
// "Estimating size of " + the folder, cut to its last 25 characters behind `marker`.
std::string estimatingText(const std::string& folder, const std::string& marker);

class ProgressTracker {
public:
    void startCommand(bool upload, std::int64_t totalBytes, std::int64_t nowMs);
    void startFile(const std::string& from, const std::string& to, std::int64_t size,
                   std::int64_t offset);
    void setStatus(const std::string& text) { p_.statusText = text; }

    // One block of the current file: `count` bytes of it so far in this data transfer,
    // `doneBefore` bytes of files already completed, `filesLeft` files not yet done.
    // Returns true when the speed is a new top value (rounded bytes per second).
    bool onWork(std::uint64_t count, std::int64_t doneBefore, int filesLeft, std::int64_t nowMs,
                std::int32_t topSpeed, std::int32_t* newTop);

    const TtransferProgress& texts() const { return p_; }
    std::int64_t offset() const { return offset_; }

private:
    TtransferProgress p_;
    bool upload_ = false;
    std::int64_t total_ = 0;
    std::int64_t fileSize_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t startTick_ = 0;
    double lastSpeed_ = 0;
    std::int64_t lastSpeedTick_ = 0;
    std::int64_t lastStatusTick_ = 0;
    std::uint64_t lastWorkCount_ = 0;
};

} // namespace tandrel
