/*
 * Checks a proposed remote name against forbidden characters, blank names and the names a listing
 * already holds. renameRefusal turns the count from entriesNamed into a refusal text.
 */
#include "core/engine/NameRules.h"

#include "core/engine/Listing.h"

namespace tandrel {

bool containsForbiddenCharacter(const std::string& name) {
    return name.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

std::optional<std::string> renameRefusal(const std::string&, const std::string& newName,
                                         int taken) {
    // An empty name, or one of only blanks and tabs, gets an empty text: refused, with nothing to
    // show.
    if (newName.find_first_not_of(" \t") == std::string::npos)
        return std::string();
    // The own name counts as taken too: confirming an unchanged name changes nothing.
    if (taken > 0)
        return "Cannot rename " + newName +
               ": A file with the name you specified already exists. Specify a different "
               "file name.";
    return std::nullopt;
}

int entriesNamed(const Listing& listing, const std::string& name) {
    int n = 0;
    // Counts exact, case-sensitive matches over every row of the listing.
    for (const ListingRow& row : listing.rows())
        if (row.name == name)
            ++n;
    return n;
}

} // namespace tandrel
