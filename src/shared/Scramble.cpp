/*
 * Turns stored connection texts into hex and back. scrambleText writes two hex digits per shifted
 * byte. unscrambleText reads them in pairs through hexPairToByte and undoes the shift.
 * tryUnscrambleText turns the digit errors into an empty optional.
 */
#include "shared/Scramble.h"

#include "shared/ConversionError.h"
#include "shared/Text.h"

namespace tandrel {

namespace {

int hexDigitValue(char c) {
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= '0' && c <= '9')
        return c - '0';
    throw ConversionError("'" + std::string(1, c) + "' is not a valid hexadecimal digit");
}

} // namespace

std::string scrambleText(std::string_view plain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(plain.size() * 2);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The cast back to 8 bits makes the shift wrap: a zero byte at position 1 becomes 0xFF,
        // written "FF".
        const auto shifted =
            static_cast<std::uint8_t>(static_cast<unsigned char>(plain[i]) - (i + 1));
        out += kHex[shifted >> 4];
        out += kHex[shifted & 0x0F];
    }
    return out;
}

std::string unscrambleText(std::string_view scrambled) {
    std::string out;
    out.reserve(scrambled.size() / 2);
    for (std::size_t i = 0; i + 1 < scrambled.size(); i += 2) {
        const std::uint8_t b = hexPairToByte(scrambled[i], scrambled[i + 1]);
        // out.size() + 1 is the 1-based position of the byte being restored, matching i + 1 in
        // scrambleText; "FF" at position 1 gives 0x00 again.
        out += static_cast<char>(static_cast<std::uint8_t>(b + out.size() + 1));
    }
    return out;
}

std::optional<std::string> tryUnscrambleText(std::string_view scrambled) {
    try {
        return unscrambleText(scrambled);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::uint8_t hexPairToByte(char high, char low) {
    return static_cast<std::uint8_t>(hexDigitValue(high) * 16 + hexDigitValue(low));
}

} // namespace tandrel
