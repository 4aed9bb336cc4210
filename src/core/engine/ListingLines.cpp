/*
 * Cuts arriving bytes into lines by searching each chunk for line feeds. A line lying whole in one
 * chunk goes straight on, and pieces split across chunks gather in pending_. A line over the cap
 * is dropped and skipped up to its line feed, and finish hands on an unended last line.
 */
#include "core/engine/ListingLines.h"

#include <cstring>

namespace tandrel {

void ListingLines::deliver(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!line.empty())
        onLine_(line);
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
                // With a cap of 4, pending "abc" plus three more bytes makes 6 > 5, so the line is
                // dropped and its memory freed.
                pending_.clear();
                pending_.shrink_to_fit();
                skipping_ = true;
                ++overlong_;
            } else if (nl && pending_.empty()) {
                deliver(std::string_view(bytes, take));
            } else {
                pending_.append(bytes, take);
                if (nl) {
                    deliver(pending_);
                    pending_.clear();
                }
            }
        }
        // Without a line feed the bytes stay pending for the next feed.
        if (!nl)
            return;
        // A line end also ends the skipping of an overlong line.
        skipping_ = false;
        bytes = nl + 1;
    }
}

void ListingLines::finish() {
    // An overlong last line is not delivered.
    if (!skipping_)
        deliver(pending_);
    skipping_ = false;
    pending_.clear();
}

} // namespace tandrel
