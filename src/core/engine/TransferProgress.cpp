/*
 * ProgressTracker keeps one TransferFacts record for a whole copy/move command, and the window is
 * handed a copy of it. startCommand clears it and starts the clock. startFile names each file and
 * gives the byte offset a resume starts from. onWork then runs for every block and updates bytes
 * done, the two percentages, the speed, the time left and whether a new top speed was reached.
 * setEstimating and clearStatus mark the phase where folders are being walked before any data
 * moves.
 */
#include "core/engine/TransferProgress.h"

#include "core/engine/EngineUtil.h"

#include <cmath>

namespace tandrel {

// Must run before the first onWork, since speed and the once-a-second status refresh both count
// from startTick_ and the zeroed ticks.
void ProgressTracker::startCommand(bool upload, std::int64_t totalBytes, std::int64_t nowMs) {
    f_ = {};
    f_.upload = upload;
    f_.totalBytes = totalBytes;
    startTick_ = nowMs;
    lastSpeed_ = 0;
    lastSpeedTick_ = lastStatusTick_ = 0;
    lastWorkCount_ = 0;
}

// offset_ is the bytes already on the target when resuming; they count as done but never as speed.
void ProgressTracker::startFile(const std::string& from, const std::string& to, std::int64_t size,
                                std::int64_t offset) {
    f_.from = from;
    f_.to = to;
    fileSize_ = size;
    offset_ = offset;
}

void ProgressTracker::setEstimating(const std::string& folder) {
    f_.status = TransferFacts::Status::Estimating;
    f_.estimatingFolder = folder;
}

void ProgressTracker::clearStatus() {
    f_.status = TransferFacts::Status::None;
    f_.estimatingFolder.clear();
}

bool ProgressTracker::onWork(std::uint64_t count, std::int64_t doneBefore, int filesLeft,
                             std::int64_t nowMs, std::int32_t topSpeed, std::int32_t* newTop) {
    const std::int64_t c = static_cast<std::int64_t>(count);
    // Example: doneBefore 1000, count 200, offset 300 gives done 1500; the saturating adds keep
    // huge sizes from wrapping.
    const std::int64_t done = saturatingAdd(saturatingAdd(doneBefore, c), offset_);
    f_.started = true;
    f_.doneBytes = done;
    f_.filesLeft = filesLeft;
    const double fileDone = static_cast<double>(saturatingAdd(c, offset_));
    f_.filePercent = fileSize_ > 0 ? static_cast<int>(std::lround(
                                         fileDone * 100.0 / static_cast<double>(fileSize_)))
                                   : 0;
    const std::int64_t seconds = (nowMs - startTick_) / 1000;
    // An average over the whole command: it is 0 during the first second, and the resumed offset
    // is left out.
    const double speed =
        seconds > 0 ? static_cast<double>(done - offset_) / static_cast<double>(seconds) : 0;
    // The shown speed changes only on a move above 5%, after a second, or when count drops because
    // a new file began; with lastSpeed 1000, a speed of 1040 waits for the second to pass.
    if (count > 0 && (std::fabs(speed - lastSpeed_) > lastSpeed_ * 0.05 ||
                      nowMs - lastSpeedTick_ > 1000 || count < lastWorkCount_)) {
        lastSpeed_ = speed;
        f_.bytesPerSecond = speed;
        lastSpeedTick_ = nowMs;
    }
    lastWorkCount_ = count;
    bool top = false;
    const auto rounded = static_cast<std::int64_t>(std::llround(speed));
    // Only a speed that also fits in int32 may become the new top.
    if (rounded > topSpeed && rounded <= INT32_MAX) {
        top = true;
        if (newTop)
            *newTop = static_cast<std::int32_t>(rounded);
    }
    if (nowMs - lastStatusTick_ > 1000) {
        // Example: totalBytes 10000, done 4000, offset 0 and speed 1000 give 6 seconds left.
        const std::int64_t left = f_.totalBytes - (done - offset_);
        f_.estimatingFolder.clear();
        f_.status = speed > 0 ? TransferFacts::Status::TimeLeft : TransferFacts::Status::None;
        f_.secondsLeft = speed > 0 ? std::llround(static_cast<double>(left) / speed) : 0;
        f_.overallPercent =
            f_.totalBytes > 0 ? static_cast<int>(std::lround(static_cast<double>(done) * 100.0 /
                                                             static_cast<double>(f_.totalBytes)))
                              : 0;
        lastStatusTick_ = nowMs;
    }
    return top;
}

} // namespace tandrel
