#pragma once
// Finding entries below a remote folder by name, modification time and size. The criteria are
// a copy the window made when the search started, so the walk never reads a control; each
// folder's matches are handed over as soon as that folder is listed.

#include "core/engine/EventValues.h"
#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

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
