#include "core/engine/ops/WalkBudget.h"

#include <atomic>

namespace tandrel {

namespace {

std::atomic<std::int64_t> folderLimit{WalkLimits{}.folders};
std::atomic<std::int64_t> entryLimit{WalkLimits{}.entries};

} // namespace

WalkLimits walkLimits() {
    return {folderLimit.load(), entryLimit.load()};
}

void setWalkLimits(const WalkLimits& limits) {
    folderLimit = limits.folders;
    entryLimit = limits.entries;
}

bool WalkBudget::admit(const std::string& path) {
    if (spent())
        return false;
    // A folder is refused only when it would be listed: a tree that ends right at a bound is
    // walked whole, and says nothing.
    if (entries_ >= limits_.entries)
        byEntries_ = true;
    else if (folders_ < limits_.folders) {
        ++folders_;
        return true;
    }
    stoppedAt_ = path;
    return false;
}

std::string WalkBudget::stopReason() const {
    if (byEntries_)
        return "the walk stops here: it takes in at most " + std::to_string(limits_.entries) +
               " entries";
    return "the walk stops here: it lists at most " + std::to_string(limits_.folders) + " folders";
}

} // namespace tandrel
