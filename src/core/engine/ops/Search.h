#pragma once
// Finding entries below a remote folder by name, modification time and size. The criteria are
// a copy the window made when the search started, so the walk never reads a control; each
// folder's matches are handed over as soon as that folder is listed.

#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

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

// MsgSearchListUpdate: the folder being searched and what was found since the last one;
// wParam 1 when a new search starts and earlier results are gone.
struct SearchProgress {
    std::string folder;
    std::vector<SearchMatch> found;
};

// The name text the way names are compared with it.
std::string searchNeedle(const std::string& nameText);
bool searchNameMatches(const std::string& needle, const std::string& name);
bool searchDateMatches(const SearchCriteria& c, const ListingTime& time);
bool searchSizeMatches(const SearchCriteria& c, std::int64_t bytes);

class SearchMatcher {
public:
    explicit SearchMatcher(SearchCriteria c)
        : c_(std::move(c)), needle_(searchNeedle(c_.nameText)) {}
    bool matches(const ListingRow& row) const;

private:
    SearchCriteria c_;
    std::string needle_;
};

struct SearchOutcome {
    int found = 0;
    std::vector<std::string> skipped; // folders that could not be searched, with the reason
    bool stopped = false;
};

// Walks the tree below the start folder breadth first (links are found, never followed).
// `nextFolder` is told each folder before it is listed and answers false to stop; `found`
// gets each listed folder's matches in listing order, also when there are none. The server
// is left wherever the walk ended.
SearchOutcome searchTree(OpContext& ctx, const SearchCriteria& criteria,
                         const std::function<bool(const std::string& folder)>& nextFolder,
                         const std::function<void(std::vector<SearchMatch>)>& found);

} // namespace tandrel
