/*
 * String helpers for remote and local path texts; none touches the file system, and each returns a
 * new string built from a view of its argument.
 */
#include "shared/Paths.h"

#include "shared/Text.h"

namespace tandrel {

std::string extractRemoteFileName(std::string_view path) {
    // Both separators are searched together, so "C:dir/x" and "C:x" both give "x"; without either,
    // the whole text comes back.
    const auto pos = path.find_last_of("/:");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string extractRemoteFilePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    const auto pos = p.find_last_of("/:");
    return pos == std::string::npos ? std::string() : p.substr(0, pos + 1);
}

std::string getLastPathPart(std::string_view path) {
    // Trailing slashes go first so that rfind below does not land on the last character and return
    // an empty part.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const auto pos = path.rfind('/');
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string removeExtension(std::string_view name) {
    const auto pos = name.rfind('.');
    return std::string(pos == std::string_view::npos ? name : name.substr(0, pos));
}

bool lacksTrailingBackslash(std::string_view text) {
    text = trimBlanks(text);
    return !text.empty() && text.back() != '/';
}

std::string ensureTrailingChar(std::string_view text, char c) {
    std::string out(text);
    if (out.empty() || out.back() != c)
        out += c;
    return out;
}

std::string stripTrailingChar(std::string_view text, char c) {
    while (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace tandrel
