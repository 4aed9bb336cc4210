#include "core/engine/ListingLines.h"

#include <cstring>

namespace tandrel {

void ListingLines::emit() {
    if (!pending_.empty() && pending_.back() == '\r')
        pending_.pop_back();
    if (!pending_.empty())
        onLine_(std::move(pending_));
    pending_.clear();
}

void ListingLines::feed(const char* bytes, std::size_t n) {
    const char* end = bytes + n;
    while (bytes < end) {
        const auto* nl = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
        const char* stop = nl ? nl : end;
        if (!skipping_) {
            const std::size_t take = static_cast<std::size_t>(stop - bytes);
            // One more than the cap for the CR of a CR LF.
            if (pending_.size() + take > maxLine_ + 1) {
                pending_.clear();
                pending_.shrink_to_fit();
                skipping_ = true;
                ++overlong_;
            } else {
                pending_.append(bytes, take);
            }
        }
        if (!nl)
            return;
        if (skipping_)
            skipping_ = false;
        else
            emit();
        bytes = nl + 1;
    }
}

void ListingLines::finish() {
    if (!skipping_)
        emit();
    skipping_ = false;
    pending_.clear();
}

} // namespace tandrel
