#pragma once
// Orders the rows of the file list. Each key has a direction toggle that flips with every sort
// by that key; a stable sort keeps rows that compare equal in the order they had, so sorting by
// one key and then another groups by the second and keeps the first within each group.

#include "core/engine/Listing.h"
#include "core/window/ListingTexts.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tandrel {

enum class SortKey { Name, Size, Type, Date, Permissions };

// "Name", "Size", "Type", "Date", "Permissions" (the column captions); nothing else.
std::optional<SortKey> sortKeyFromText(std::string_view text);

class SortToggles {
public:
    // The direction to sort in now, and the toggle flipped for the next sort by this key.
    bool take(SortKey key) {
        bool& t = toggles_[static_cast<int>(key)];
        const bool now = t;
        t = !t;
        return now;
    }
    bool peek(SortKey key) const { return toggles_[static_cast<int>(key)]; }

private:
    bool toggles_[5] = {};
};

// Reorders `order` (indexes into `rows`). With `toggle` false: names and types descend (locale
// order of the default QLocale, case-sensitive, of the texts shown), dates descend (newest
// first; a date listed without its time counts as noon), sizes ascend, entries the owner can
// read and write come first; `toggle` true reverses each of these.
void sortRows(std::vector<int>& order, const std::vector<ListingRow>& rows, SortKey key,
              bool toggle, FileTypes& types);

} // namespace tandrel
