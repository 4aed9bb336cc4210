#pragma once
// The reversible scrambling of stored connection texts (hand-over values, host records, site
// link files). It only keeps passwords from being read at a glance; it is not encryption.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Each byte shifted down by its 1-based position (mod 256), as upper-case hex: "abc" -> "606060".
std::string scrambleText(std::string_view plain);
// The inverse; an odd last character is ignored. Throws ConversionError on a non-hex character.
std::string unscrambleText(std::string_view scrambled);
// For values read from files or the settings tree that someone may have edited by hand.
std::optional<std::string> tryUnscrambleText(std::string_view scrambled);

// "a".."f" (either case) count 10..15, "0".."9" their value. Throws ConversionError otherwise.
std::uint8_t hexPairToByte(char high, char low);

} // namespace tandrel
