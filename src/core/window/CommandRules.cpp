/*
 * Builds the delete question and picks the first free name for a new item from the names already
 * taken.
 */
#include "core/window/CommandRules.h"

#include <algorithm>

namespace tandrel {

std::string deleteQuestion(std::size_t count, const std::string& firstName) {
    if (count == 1)
        return "Are you sure that you want to delete  '" + firstName + "'?";
    return "Are you sure that you want to delete these " + std::to_string(count) + " items?";
}

std::string uniqueName(const std::string& base, const std::string& extension,
                       const std::vector<std::string>& taken) {
    auto free = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), name) == taken.end();
    };
    std::string name = base + extension;
    // E.g. base "New folder", no extension, taken "New folder" and "New folder (2)": the loop
    // tries (2), then returns "New folder (3)".
    for (int n = 2; !free(name); ++n)
        name = base + " (" + std::to_string(n) + ")" + extension;
    return name;
}

} // namespace tandrel
