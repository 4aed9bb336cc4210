#pragma once
// Keeps an idle control connection open: after a number of idle seconds the engine sends one
// command from the user's list, in turn or picked at random by weight.

#include "shared/Settings.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tandrel {

class KeepAlive {
public:
    // What a new user's settings hold; used when a value is missing from the tree.
    static constexpr int kDefaultStyle = 0;
    static constexpr std::int64_t kDefaultIntervalSeconds = 60;

    // Reads the list, NoopStyle and NoopInterval from the settings. A list that can't be read
    // counts as empty, a missing setting as its default: the session itself must not fail
    // over its keep-alive.
    void load();
    void setList(std::vector<KeepAliveCommand> list, int style);

    // The next command to send; empty when the list is empty (nothing is sent then).
    std::string next();

    std::int64_t intervalSeconds() const { return interval_; }
    int style() const { return style_; }

private:
    std::vector<KeepAliveCommand> list_;
    int style_ = kDefaultStyle; // 0: random by weight; otherwise in turn
    std::size_t rotation_ = 0;
    std::int64_t interval_ = kDefaultIntervalSeconds;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace tandrel
