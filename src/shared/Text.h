#pragma once
// Byte-wise text helpers. Listing and settings texts are 8-bit; only ASCII letters change case,
// so multi-byte UTF-8 sequences pass through untouched.

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel {

constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Blanks are the space and every control character, so a stray tab or line end in a pasted
// or stored value is trimmed as well.
constexpr bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Equal once ASCII letters are folded to one case.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

constexpr std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::string trimmedText(std::string_view s) {
    return std::string(trimBlanks(s));
}

inline std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

inline std::string toUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

} // namespace tandrel
