#pragma once
// Internal commands carry lists of paths: items separated by "|", a list separated from its
// target folder by ">". Both characters are legal in file names, so every item is escaped
// ("%" "%25", "|" "%7C", ">" "%3E") before it is joined, and decoded after the split.

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

std::string escapeCommandItem(std::string_view item);
std::string unescapeCommandItem(std::string_view item);

// "a|b>c" with escaped items.
std::string joinCommandItems(const std::vector<std::string>& items);
std::string joinCommandItems(const std::vector<std::string>& items, const std::string& target);

struct CommandItems {
    std::vector<std::string> items;
    std::string target; // empty when there was no ">"
    bool hasTarget = false;
};
// Splits first, then decodes each part; items are trimmed of blanks at both ends.
CommandItems splitCommandItems(std::string_view argument);

} // namespace tandrel
