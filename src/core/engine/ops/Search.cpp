/*
 * Tests listing rows against search criteria and runs that test over every folder a RemoteWalker
 * lists. A SearchMatcher builds the needle once. searchTree passes each listed folder's rows
 * through it, counts the matches and hands them on folder by folder. It then copies the walk's
 * skipped folders and cancellation into the outcome.
 */
#include "core/engine/ops/Search.h"

#include "core/engine/ops/RemoteWalker.h"
#include "shared/Text.h"

#include <algorithm>

namespace tandrel {

namespace {

// Minutes on one scale, so that two times compare as numbers; a listing that gave only the
// year shows noon, and is taken at noon.
std::int64_t minuteKey(const ListingTime& t) {
    const int hour = t.timeKnown ? t.hour : 12;
    const int minute = t.timeKnown ? t.minute : 0;
    // Each factor is larger than the biggest value of the field added after it (month up to 12,
    // day up to 31, hour up to 23). So, with fields in range, a later time gives a larger key.
    return ((((static_cast<std::int64_t>(t.year) * 13 + t.month) * 32 + t.day) * 24 + hour) * 60) +
           minute;
}

} // namespace

std::string searchNeedle(const std::string& nameText) {
    std::string needle = nameText;
    // Asterisks are simply dropped: "*.txt" becomes ".txt", which then matches any name containing
    // it, in any case.
    std::erase(needle, '*');
    return toLowerAscii(needle);
}

bool searchNameMatches(const std::string& needle, const std::string& name) {
    return needle.empty() || toLowerAscii(name).find(needle) != std::string::npos;
}

bool searchDateMatches(const SearchCriteria& c, const ListingTime& time) {
    if (!c.byDate)
        return true;
    // A month the parser could not read leaves no date to compare.
    if (time.month == 0)
        return false;
    const std::int64_t t = minuteKey(time);
    return minuteKey(c.from) <= t && t <= minuteKey(c.to);
}

bool searchSizeMatches(const SearchCriteria& c, std::int64_t bytes) {
    if (!c.bySize)
        return true;
    // Sizes compare in whole thousands with both bounds excluded: 2,500 bytes gives 2, which
    // passes min 1 and max 3 but fails min 2.
    const std::int64_t k = bytes / 1000;
    return c.minThousands < k && k < c.maxThousands;
}

bool SearchMatcher::matches(const ListingRow& row) const {
    return searchNameMatches(needle_, row.name) && searchDateMatches(c_, row.time) &&
           searchSizeMatches(c_, row.size);
}

SearchOutcome searchTree(OpContext& ctx, const SearchCriteria& criteria,
                         const std::function<bool(const std::string& folder)>& nextFolder,
                         const std::function<void(std::vector<SearchMatch>)>& found) {
    SearchOutcome outcome;
    const SearchMatcher matcher(criteria);
    const WalkResult walk =
        RemoteWalker(ctx).walk(criteria.startFolder, nextFolder, [&](const WalkedFolder& folder) {
            std::vector<SearchMatch> matches;
            for (const ListingRow& row : folder.listing->rows())
                if (matcher.matches(row))
                    matches.push_back({folder.path, row});
            // Counted before the move, since found takes the vector by value.
            outcome.found += static_cast<int>(matches.size());
            if (found)
                found(std::move(matches));
        });
    outcome.skipped = walk.skipped;
    outcome.stopped = walk.cancelled;
    return outcome;
}

} // namespace tandrel
