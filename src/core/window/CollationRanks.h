#pragma once
// Locale order for large columns of text: the file list sorts 100,000 names by it.

#include <string_view>
#include <vector>

namespace tandrel {

// One rank per text in the order of the default QLocale (case-sensitive): a text collating
// before another has the lower rank, texts collating equal share one. Sorting the ranks is then
// an integer sort.
std::vector<int> collationRanks(const std::vector<std::string_view>& texts);

} // namespace tandrel
