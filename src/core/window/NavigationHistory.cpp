#include "core/window/NavigationHistory.h"

namespace tandrel {

void NavigationHistory::push(std::string current) {
    while (index_ != -1 && index_ < size())
        list_.pop_back();
    list_.push_back(std::move(current));
    index_ = size();
}

std::string NavigationHistory::backTarget() const {
    return canBack() ? list_[static_cast<std::size_t>(index_ - 1)] : std::string();
}

std::string NavigationHistory::forwardTarget() const {
    return canForward() ? list_[static_cast<std::size_t>(index_ + 1)] : std::string();
}

std::optional<std::string> NavigationHistory::back(const std::string& current) {
    if (!canBack())
        return std::nullopt;
    // Only when the current folder was reached by a move that is not in the list yet; after a
    // Forward to the last entry it is already there, and appending would repeat it.
    const bool currentListed = index_ < size();
    --index_;
    if (!currentListed)
        list_.push_back(current);
    return list_[static_cast<std::size_t>(index_)];
}

std::optional<std::string> NavigationHistory::forward() {
    if (!canForward())
        return std::nullopt;
    ++index_;
    return list_[static_cast<std::size_t>(index_)];
}

void NavigationHistory::clear() {
    list_.clear();
    index_ = 0;
}

} // namespace tandrel
