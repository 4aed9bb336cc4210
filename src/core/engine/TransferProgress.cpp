#include "core/engine/TransferProgress.h"

#include "core/engine/EngineUtil.h"

#include "shared/Formatting.h"

#include <cmath>

namespace tandrel {

std::string shortenTransferPath(const std::string& path, const std::string& marker) {
    if (path.size() <= 45)
        return path;
    return path.substr(0, 10) + marker + path.substr(path.size() - 36);
}

std::string estimatingText(const std::string& folder, const std::string& marker) {
    if (folder.size() <= 25)
        return "Estimating size of " + folder;
    return "Estimating size of " + marker + folder.substr(folder.size() - 25);
}

void ProgressTracker::startCommand(bool upload, std::int64_t totalBytes, std::int64_t nowMs) {
    upload_ = upload;
    total_ = totalBytes;
    p_ = {};
    p_.actionText = upload ? "Uploading..." : "Downloading...";
    p_.captionText = "0% " + p_.actionText;
    if (upload) {
        p_.remainingText = p_.receivedText = p_.sentText = "0";
    } else {
        p_.remainingText = formatSize(totalBytes);
    }
    startTick_ = nowMs;
    lastSpeed_ = 0;
    lastSpeedTick_ = lastStatusTick_ = 0;
    lastWorkCount_ = 0;
}

void ProgressTracker::startFile(const std::string& from, const std::string& to, std::int64_t size,
                                std::int64_t offset) {
    p_.fromText = from;
    p_.toText = to;
    fileSize_ = size;
    offset_ = offset;
}

bool ProgressTracker::onWork(std::uint64_t count, std::int64_t doneBefore, int filesLeft,
                             std::int64_t nowMs, std::int32_t topSpeed, std::int32_t* newTop) {
    const std::int64_t c = static_cast<std::int64_t>(count);
    const std::int64_t done = saturatingAdd(saturatingAdd(doneBefore, c), offset_);
    if (upload_) {
        p_.sentText = formatSize(done);
        p_.receivedText = "0 bytes";
    } else {
        p_.receivedText = formatSize(done);
        p_.sentText = "0 bytes";
    }
    const double fileDone = static_cast<double>(saturatingAdd(c, offset_));
    p_.filePercent = fileSize_ > 0 ? static_cast<int>(std::lround(
                                         fileDone * 100.0 / static_cast<double>(fileSize_)))
                                   : 0;
    const std::int64_t remaining = total_ - done;
    p_.remainingText = formatSize(remaining < 0 ? 0 : remaining) + " (" +
                       std::to_string(filesLeft) + (filesLeft < 2 ? " file)" : " files)");
    const std::int64_t seconds = (nowMs - startTick_) / 1000;
    const double speed =
        seconds > 0 ? static_cast<double>(done - offset_) / static_cast<double>(seconds) : 0;
    if (count > 0 && (std::fabs(speed - lastSpeed_) > lastSpeed_ * 0.05 ||
                      nowMs - lastSpeedTick_ > 1000 || count < lastWorkCount_)) {
        lastSpeed_ = speed;
        p_.speedText = formatSpeed(speed);
        lastSpeedTick_ = nowMs;
    }
    lastWorkCount_ = count;
    bool top = false;
    const auto rounded = static_cast<std::int64_t>(std::llround(speed));
    if (rounded > topSpeed && rounded <= INT32_MAX) {
        top = true;
        if (newTop)
            *newTop = static_cast<std::int32_t>(rounded);
    }
    if (nowMs - lastStatusTick_ > 1000) {
        const std::int64_t left = total_ - (done - offset_);
        p_.statusText = speed > 0 ? formatDuration(std::llround(static_cast<double>(left) / speed))
                                  : std::string();
        p_.overallPercent = total_ > 0
                                ? static_cast<int>(std::lround(static_cast<double>(done) * 100.0 /
                                                               static_cast<double>(total_)))
                                : 0;
        p_.captionText = std::to_string(p_.overallPercent) + "% " + p_.actionText;
        lastStatusTick_ = nowMs;
    }
    return top;
}

} // namespace tandrel
