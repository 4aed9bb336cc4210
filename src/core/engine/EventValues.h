#pragma once
// What the engine's messages to the session window carry, as plain values: the window draws
// from these and never includes the engine part that made them.

#include "core/engine/Listing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// A search as the window's criteria form held it when the search started.
struct SearchCriteria {
    // As typed: every "*" is dropped and the rest is looked for anywhere in a name, ignoring
    // case, so "*.txt" also finds "a.txt.bak" and "*" finds everything.
    std::string nameText;
    std::string startFolder; // absolute, ends in "/"
    bool byDate = false;
    ListingTime from, to; // both ends included, to the minute, in the listing's clock
    bool bySize = false;
    // Thousands of bytes, both ends excluded: 0 and 100 take 1000 to 99999 bytes.
    std::int64_t minThousands = 0;
    std::int64_t maxThousands = 100;
};

struct SearchMatch {
    std::string folder; // where it was found, absolute, ends in "/"
    ListingRow row;
};

// The folder being searched and what was found since the last one.
struct SearchProgress {
    std::string folder;
    std::vector<SearchMatch> found;
};

} // namespace tandrel
