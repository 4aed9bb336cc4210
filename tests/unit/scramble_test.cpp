/*
 * Pins the scrambled form of a text, two upper-case hex digits per byte, which every byte value
 * and long texts must survive. It also pins how unscrambling treats lower case, odd lengths and
 * non-hex characters.
 */
#include "shared/ConversionError.h"
#include "shared/Scramble.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(Scramble, KnownTexts) {
    const struct {
        std::string plain;
        const char* scrambled;
    } cases[] = {
        {"", ""},
        {"abc", "606060"},
        {"A", "40"},
        {std::string(1, '\0'), "FF"}, // 0 - 1 wraps to 255
        {std::string("\x01\x02", 2), "0000"},
    };
    // The cases fit subtracting each byte's 1-based position: 'a' 0x61−1, 'b' 0x62−2 and 'c'
    // 0x63−3 all give 0x60. Likewise 'A' 0x41−1 gives 0x40.
    for (const auto& c : cases) {
        EXPECT_EQ(scrambleText(c.plain), c.scrambled);
        EXPECT_EQ(unscrambleText(c.scrambled), c.plain);
    }
}

TEST(Scramble, RoundTripsEveryByteAndLongTexts) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Past 255 characters the position shift wraps as well.
    const std::string texts[] = {all, all + all + "tail", std::string(700, 'x'), "p\xC3\xA4sswort"};
    // Each text must double in length, use only upper-case hex digits, and unscramble back
    // unchanged.
    for (const auto& t : texts) {
        const std::string s = scrambleText(t);
        ASSERT_EQ(s.size(), t.size() * 2);
        EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(unscrambleText(s), t);
    }
}

TEST(Unscramble, LowerCaseAndOddLength) {
    // A trailing odd digit is ignored. Lower-case digits are accepted, and 0xFF+1 wraps back to
    // byte 0.
    EXPECT_EQ(unscrambleText("6060605"), "abc");
    EXPECT_EQ(unscrambleText("60606"), "ab");
    EXPECT_EQ(unscrambleText("ff"), std::string(1, '\0'));
}

TEST(Unscramble, CorruptTextIsAnErrorNotACrash) {
    for (const char* bad : {"zz", "60 0", "6g", "--"}) {
        EXPECT_THROW(unscrambleText(bad), ConversionError) << bad;
        // The throwing form reports bad text as ConversionError; the try form returns nullopt for
        // the same text.
        EXPECT_EQ(tryUnscrambleText(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(tryUnscrambleText("606060"), "abc");
}

TEST(HexPairToByte, Digits) {
    EXPECT_EQ(hexPairToByte('0', '0'), 0);
    EXPECT_EQ(hexPairToByte('F', 'f'), 255);
    EXPECT_EQ(hexPairToByte('7', 'a'), 0x7a);
    EXPECT_THROW(hexPairToByte('g', '0'), ConversionError);
    EXPECT_THROW(hexPairToByte('0', ' '), ConversionError);
}
