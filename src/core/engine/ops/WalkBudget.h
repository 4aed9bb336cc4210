#pragma once
// How much one walk of a remote tree may take in. A server whose every folder lists more
// folders, and whose PWD names each by the path the walk took, has a tree without end that
// neither the depth bound nor the real-path check ends: the walk counts what it has listed
// and stops at a bound, keeping what it gathered and saying where it stopped.

#include <cstdint>
#include <string>

namespace tandrel {

struct WalkLimits {
    // One listing a folder over the control connection: 100,000 folders take hours, beyond
    // any tree a user walks on purpose. Two million entries held as listing rows stay well
    // under a gigabyte, and no transfer queue or search result is sensibly larger.
    std::int64_t folders = 100'000;
    std::int64_t entries = 2'000'000;
};

// The limits every walk started from now on gets. Tests set small ones, so that a short
// scripted tree stands in for one without end.
WalkLimits walkLimits();
void setWalkLimits(const WalkLimits& limits);

class WalkBudget {
public:
    explicit WalkBudget(const WalkLimits& limits = walkLimits()) : limits_(limits) {}

    // Asked before the folder at `path` is listed: false when the walk is to stop there,
    // and stopReason() then says why.
    bool admit(const std::string& path);
    // A listed folder's entry count, taken in after its listing.
    void take(std::size_t entries) { entries_ += static_cast<std::int64_t>(entries); }

    bool spent() const { return !stoppedAt_.empty(); }
    const std::string& stoppedAt() const { return stoppedAt_; }
    // "the walk stops here: ...", for the line that names the folder.
    std::string stopReason() const;

private:
    WalkLimits limits_;
    std::int64_t folders_ = 0;
    std::int64_t entries_ = 0;
    bool byEntries_ = false;
    std::string stoppedAt_;
};

} // namespace tandrel
