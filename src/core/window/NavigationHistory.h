#pragma once
// The folders visited in a session, for Back and Forward. Only moves other than Back and Forward
// add to it; a new move from the middle of the list drops the folders ahead.

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class NavigationHistory {
public:
    // Before a move: drops the entries ahead of the current position and appends `current`.
    void push(std::string current);

    bool canBack() const { return !list_.empty() && index_ >= 1; }
    bool canForward() const { return index_ < size() - 1; }
    // The folders Back and Forward would open; "" when they can't.
    std::string backTarget() const;
    std::string forwardTarget() const;

    // Steps back and returns the folder to open. `current` is recorded first when it is not in
    // the list yet, so that Forward can return to it.
    std::optional<std::string> back(const std::string& current);
    std::optional<std::string> forward();

    // After a disconnect: nothing to go back or forward to.
    void clear();

    int index() const { return index_; }
    const std::vector<std::string>& entries() const { return list_; }

private:
    int size() const { return static_cast<int>(list_.size()); }

    std::vector<std::string> list_;
    int index_ = -1; // -1 before the first move; size() while the current folder is not listed
};

} // namespace tandrel
