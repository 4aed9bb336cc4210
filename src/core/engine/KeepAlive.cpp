/*
 * Reads the keep-alive settings and picks the command to send next. load or setList sets the list
 * and style, and next either steps through the list in turn or draws an entry by weight.
 */
#include "core/engine/KeepAlive.h"

#include "shared/Trace.h"

namespace tandrel {

namespace {

// Any std::exception from the reader gives the fallback and leaves a trace line naming the
// setting.
std::int64_t readOr(const char* name, std::int32_t (*read)(), std::int64_t fallback) {
    try {
        return read();
    } catch (const std::exception& e) {
        debugTrace(std::string(name) + " unreadable, using " + std::to_string(fallback) + ": " +
                   e.what());
        return fallback;
    }
}

} // namespace

void KeepAlive::load() {
    debugTrace("getNoopList");
    std::vector<KeepAliveCommand> list;
    try {
        // A list that fails to read stays empty, so next returns "" and nothing is sent.
        list = readKeepAliveList();
    } catch (const std::exception& e) {
        debugTrace(std::string("getNoopList: ") + e.what());
    }
    // A value someone deleted from the tree must not end a session that is logged in.
    setList(std::move(list), static_cast<int>(readOr("NoopStyle", getNoopStyle, kDefaultStyle)));
    interval_ = readOr("NoopInterval", getNoopInterval, kDefaultIntervalSeconds);
}

void KeepAlive::setList(std::vector<KeepAliveCommand> list, int style) {
    list_ = std::move(list);
    style_ = style;
}

std::string KeepAlive::next() {
    if (list_.empty())
        return {};
    if (style_ != 0) {
        // The step comes before the read: with three commands, calls give entries 1, 2, 0, 1. The
        // reset also covers a rotation past the end of a shorter list set since.
        if (++rotation_ >= list_.size())
            rotation_ = 0;
        return list_[rotation_].command;
    }
    // Weights below 1 would make the draw meaningless; such entries are never picked.
    std::int64_t total = 0;
    for (const auto& k : list_)
        total += k.weight > 0 ? k.weight : 0;
    // With no positive weight the first command is always chosen.
    if (total <= 0)
        return list_.front().command;
    // Weights 3, 0, 2 give a total of 5. A draw of 0 to 2 goes below zero at the first entry, and
    // 3 or 4 go below zero at the third. An entry of weight 0 is never chosen.
    std::int64_t r = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random_);
    for (const auto& k : list_) {
        r -= k.weight > 0 ? k.weight : 0;
        if (r < 0)
            return k.command;
    }
    return list_.back().command;
}

} // namespace tandrel
