/*
 * Pure helpers of the search window: the counter text, a stable one-column sort of the matches,
 * and the rename-conflict message.
 */
#include "core/window/SearchRules.h"

#include <algorithm>

namespace tandrel {

std::string searchFoundText(std::size_t count) {
    // Only a count of exactly 1 is singular; 0 reads "0 objects found".
    return count == 1 ? std::string("1 object found") : std::to_string(count) + " objects found";
}

void sortSearchResults(
    std::vector<SearchMatch>& results, SearchColumn column, bool descending,
    const std::function<int(const std::string&, const std::string&)>& compareText) {
    // Size has no text key, because order compares sizes as numbers.
    auto key = [column](const SearchMatch& m) -> std::string {
        switch (column) {
        case SearchColumn::Name:
            return m.row.name;
        case SearchColumn::Date:
            return listingDateText(m.row.time);
        case SearchColumn::Permissions:
            return permissionsText(m.row);
        case SearchColumn::Path:
            return m.folder;
        case SearchColumn::Size:
            break;
        }
        return {};
    };
    auto order = [&](const SearchMatch& a, const SearchMatch& b) {
        if (column == SearchColumn::Size)
            return a.row.size < b.row.size;
        // Dates compare by their displayed text, so their order is that text's order under
        // compareText.
        return compareText(key(a), key(b)) < 0;
    };
    // Descending order swaps the arguments instead of reversing the result. Matches with equal
    // keys therefore keep their earlier order in both directions.
    if (descending)
        std::stable_sort(results.begin(), results.end(),
                         [&](const SearchMatch& a, const SearchMatch& b) { return order(b, a); });
    else
        std::stable_sort(results.begin(), results.end(), order);
}

std::string searchRenameTakenText(const std::string& newName) {
    return "Cannot rename " + newName +
           ": A file with the name you specified already exists. Specify a different file name.";
}

} // namespace tandrel
