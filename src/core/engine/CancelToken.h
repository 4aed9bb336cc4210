#pragma once
// Cancel from the user (a Cancel button, or a failure that ends the command) and the stop
// words written into the command slot while a command runs.

#include <atomic>
#include <functional>

namespace tandrel {

class CancelToken {
public:
    explicit CancelToken(std::atomic<bool>& flag, std::function<bool(const char*)> slotHolds = {})
        : flag_(flag), slotHolds_(std::move(slotHolds)) {}
    bool requested() const { return flag_; }
    void request() { flag_ = true; }
    void reset() { flag_ = false; }
    // True when the command slot now holds exactly `word` ("ABORT", "CANCELDELETE", ...).
    bool interrupted(const char* word) const { return slotHolds_ && slotHolds_(word); }

private:
    std::atomic<bool>& flag_;
    std::function<bool(const char*)> slotHolds_;
};

} // namespace tandrel
