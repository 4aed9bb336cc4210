/*
 * Encodes lists of paths into one command argument and decodes them again. joinCommandItems
 * escapes each item, joins the items with '|' and appends '>' and the escaped target.
 * splitCommandItems cuts at the first '>' and at each '|' before unescaping, so escaped separators
 * inside names never split. For example, items {"a|b", "c"} with target "d" become "a%7Cb|c>d",
 * which splits back into "a|b", "c" and target "d".
 */
#include "core/engine/CommandArgs.h"

namespace tandrel {

namespace {

std::string trimmed(std::string_view s) {
    // Only spaces are trimmed; tabs and other blanks stay part of the item.
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string escapeCommandItem(std::string_view item) {
    std::string out;
    out.reserve(item.size());
    for (char c : item) {
        if (c == '%')
            out += "%25";
        else if (c == '|')
            out += "%7C";
        else if (c == '>')
            out += "%3E";
        else
            out += c;
    }
    return out;
}

std::string unescapeCommandItem(std::string_view item) {
    std::string out;
    out.reserve(item.size());
    for (size_t i = 0; i < item.size(); ++i) {
        // A '%' needs two characters after it, both hex digits. Otherwise it is kept literally:
        // "%zz" and a trailing "%4" stay as written.
        if (item[i] == '%' && i + 2 < item.size()) {
            int hi = hexValue(item[i + 1]);
            int lo = hexValue(item[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Any hex pair decodes, in either case, not only the three escapes: "%41" becomes
                // "A" and "%7c" becomes "|".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += item[i];
    }
    return out;
}

std::string joinCommandItems(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += '|';
        out += escapeCommandItem(items[i]);
    }
    return out;
}

std::string joinCommandItems(const std::vector<std::string>& items, const std::string& target) {
    return joinCommandItems(items) + ">" + escapeCommandItem(target);
}

CommandItems splitCommandItems(std::string_view argument) {
    CommandItems out;
    // Only the first '>' separates; everything after it, trimmed and unescaped, is the target.
    // "a>" gives hasTarget with an empty target.
    size_t gt = argument.find('>');
    std::string_view list = argument.substr(0, gt);
    if (gt != std::string_view::npos) {
        out.hasTarget = true;
        out.target = unescapeCommandItem(trimmed(argument.substr(gt + 1)));
    }
    size_t start = 0;
    // Using <= still examines the empty part after a trailing '|'. Empty or all-blank parts, as in
    // "a||b", are dropped, so no item is ever empty.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        std::string part = trimmed(list.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (!part.empty())
            out.items.push_back(unescapeCommandItem(part));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return out;
}

} // namespace tandrel
