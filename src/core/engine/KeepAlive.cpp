#include "core/engine/KeepAlive.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

void KeepAlive::load() {
    debugTrace("getNoopList");
    platform::Registry reg;
    std::vector<KeepAliveCommand> list;
    for (int n = 1;; ++n) {
        const std::string c = "c" + std::to_string(n);
        if (!reg.valueExists(kStayAliveKey, c))
            break;
        std::string command = trimmed(reg.readString(kStayAliveKey, c));
        if (command.empty())
            break;
        // A command stored without its weight counts as "normal".
        const std::string w = "w" + std::to_string(n);
        std::int32_t weight = reg.valueExists(kStayAliveKey, w) ? reg.readInt(kStayAliveKey, w) : 2;
        list.push_back({command, weight});
    }
    setList(std::move(list), reg.readInt(kRootKey, "NoopStyle"));
    interval_ = reg.readInt(kRootKey, "NoopInterval");
}

void KeepAlive::setList(std::vector<KeepAliveCommand> list, int style) {
    list_ = std::move(list);
    style_ = style;
}

std::string KeepAlive::next() {
    if (list_.empty())
        return {};
    if (style_ != 0) {
        if (++rotation_ >= list_.size())
            rotation_ = 0;
        return list_[rotation_].command;
    }
    // Weights below 1 would make the draw meaningless; such entries are never picked.
    std::int64_t total = 0;
    for (const auto& k : list_)
        total += k.weight > 0 ? k.weight : 0;
    if (total <= 0)
        return list_.front().command;
    std::int64_t r = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random_);
    for (const auto& k : list_) {
        r -= k.weight > 0 ? k.weight : 0;
        if (r < 0)
            return k.command;
    }
    return list_.back().command;
}

} // namespace tandrel
