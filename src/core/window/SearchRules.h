#pragma once
// The search window's texts and the decisions it takes without a widget: how results sort,
// how its counter reads, what a result's action sends to the engine.

#include "core/engine/EventValues.h"

#include <functional>
#include <string>
#include <vector>

namespace tandrel {

inline constexpr const char* kSearchBlankName = "Can't search for blank filename.";
inline constexpr const char* kSearchCompleted = "Search completed!";
inline constexpr const char* kSearchCancelled = "Search cancelled";
inline constexpr const char* kOpenFolderWhileSearching =
    "Cannot open folder while searching. Search must be stopped first.";
inline constexpr const char* kFollowLinkWhileSearching =
    "Cannot follow links while searching. Search must be stopped first.";
inline constexpr const char* kEditWhileSearching =
    "Files can not be edited while searching, please stop search first.";
inline constexpr const char* kOpenFolderQuestion =
    "By opening this folder, the results of the search are lost. Are you sure you want to "
    "continue?";
inline constexpr const char* kFollowLinkQuestion =
    "By following this link, the results of the search are lost. Are you sure you want to "
    "continue?";
inline constexpr const char* kCannotSaveToPath = "Cannot save files to selected path!";

enum class SearchColumn { Name, Size, Date, Permissions, Path };

// "1 object found", "3 objects found".
std::string searchFoundText(std::size_t count);

// Sorts stably (equal keys keep their order) by one column. Name, date, permissions and path
// compare as texts through `compareText` (the locale's order); sizes compare as numbers.
void sortSearchResults(
    std::vector<SearchMatch>& results, SearchColumn column, bool descending,
    const std::function<int(const std::string&, const std::string&)>& compareText);

// "Cannot rename b.txt: A file with the name you specified already exists. ..."
std::string searchRenameTakenText(const std::string& newName);

} // namespace tandrel
