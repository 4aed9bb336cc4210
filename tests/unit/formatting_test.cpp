/*
 * Checks the text helpers for sizes, speeds, durations and grouped numbers against worked values,
 * including the edges where a unit changes and the extremes of int64.
 */
#include "shared/ConversionError.h"
#include "shared/Formatting.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(FormatSize, UnitBoundaries) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.00 Kb"},
        {1536, "1.50 Kb"},
        {1048576, "1024.00 Kb"},
        {1048577, "1.00 Mb"},
        {1073741824, "1024.00 Mb"},
        {1073741825, "1.00 Gb"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5120.00 Gb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}

// Unlike sizes, speeds always show two decimals, bytes included, and the same above-1024 edge
// holds.
TEST(FormatSpeed, UnitBoundaries) {
    const struct {
        double speed;
        const char* text;
    } cases[] = {
        {0, "0.00 bytes/s"}, {512, "512.00 bytes/s"},   {1024, "1024.00 bytes/s"},
        {1536, "1.50 Kb/s"}, {1048576, "1024.00 Kb/s"}, {3 * 1048576.0, "3.00 Mb/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSpeed(c.speed), c.text) << c.speed;
}

// As the cases read, the arguments are start ms, bytes and now ms, with elapsed time cut to whole
// seconds: 3999 − 1000 = 2999 ms counts as 2 s, giving 5000 / 2 = 2500. Under one second, or a now
// before the start, gives 0.
TEST(BytesPerSecond, CountsOnlyWholeSeconds) {
    EXPECT_EQ(getBytesPerSecond(1000, 5000, 1999), 0.0);
    EXPECT_EQ(getBytesPerSecond(1000, 5000, 2000), 5000.0);
    EXPECT_EQ(getBytesPerSecond(1000, 5000, 3999), 2500.0);
    EXPECT_EQ(getBytesPerSecond(5000, 10, 1000), 0.0);
}

// Parts that are zero are left out, and zero seconds gives an empty text; 7265 s = 7200 (2 hours)
// + 60 (1 minute) + 5.
TEST(FormatDuration, PartsAndPlurals) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "1 second"},
        {60, "1 minute"},
        {7265, "2 hours, 1 minute, 5 seconds"},
        {86400 + 3600 + 60 + 1, "1 day, 1 hour, 1 minute, 1 second"},
        {2 * 86400 + 2, "2 days, 2 seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(FormatTimeLeft, EstimatesFromTheAverageSpeed) {
    // 100 bytes in 10 s is 10 bytes/s; 72650 bytes remain.
    EXPECT_EQ(formatTimeLeft(100, 72750, 0, 10'000), "2 hours, 1 minute, 5 seconds");
    // No whole second yet: nothing to estimate.
    EXPECT_EQ(formatTimeLeft(100, 72750, 0, 999), "");
    // 2.5 s left rounds to the even 2, 3.5 s to 4.
    EXPECT_EQ(formatTimeLeft(2, 7, 0, 1000), "2 seconds");
    EXPECT_EQ(formatTimeLeft(2, 9, 0, 1000), "4 seconds");
    // More received than announced.
    EXPECT_EQ(formatTimeLeft(200, 100, 0, 1000), "");
}

// INT64_MIN has no positive counterpart in int64, so its case proves the sign is handled without
// negating; each text must also parse back to its number.
TEST(GroupThousands, GroupsFromTheRightWithTrailingBlank) {
    const struct {
        std::int64_t n;
        const char* text;
    } cases[] = {
        {0, "0 "},
        {12, "12 "},
        {999, "999 "},
        {1000, "1 000 "},
        {1234567, "1 234 567 "},
        {-5, "-5 "},
        {-123456, "-123 456 "},
        {INT64_MIN, "-9 223 372 036 854 775 808 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupThousands(c.n), c.text) << c.n;
        EXPECT_EQ(spacedStrToInt(groupThousands(c.n)), c.n);
    }
}

TEST(SpacedStrToInt, RejectsWhatIsNoInteger) {
    EXPECT_EQ(spacedStrToInt(" +1 5 "), 15);
    // Empty or blank text, stray letters, a decimal point, two signs, hex, and a value beyond
    // int64 all throw ConversionError; blanks between digits and a single '+' are accepted.
    for (const char* bad : {"", "   ", "12a", "1.5", "+-3", "99999999999999999999", "0x10"})
        EXPECT_THROW(spacedStrToInt(bad), ConversionError) << bad;
}
