// Which copy of a file wins, and the times both sides are read in.
#include "core/engine/ops/SyncCompare.h"
#include "core/engine/ops/SyncTransfer.h"

#include <gtest/gtest.h>

using namespace tandrel;

namespace {

// Fills SyncFileFacts in field order (exists, size, minute). For a missing side the size and
// minute passed are ignored by the cases below.
SyncFileFacts facts(std::int64_t size, std::optional<std::int64_t> minute, bool exists = true) {
    return {exists, size, minute};
}

// The decision rule is as follows. A missing remote file gives None and a missing local one gives
// Download. Otherwise the later minute wins, and in a tie the larger size wins. When the remote
// minute is unknown, the local time is ignored as well and only the sizes are compared.
TEST(SyncCompare, NewerMinuteThenLargerSizeWins) {
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        SyncFileFacts local, remote;
        SyncAction want;
    } cases[] = {
        {"only remote", facts(0, none, false), facts(5, 100), SyncAction::Download},
        // The remote side leads: a local file alone is never uploaded.
        {"only local", facts(5, 100), facts(0, none, false), SyncAction::None},
        {"remote newer", facts(9, 100), facts(5, 101), SyncAction::Download},
        {"local newer", facts(5, 102), facts(9, 101), SyncAction::Upload},
        {"same minute, same size", facts(5, 100), facts(5, 100), SyncAction::None},
        {"same minute, local larger", facts(6, 100), facts(5, 100), SyncAction::Upload},
        {"same minute, local smaller", facts(4, 100), facts(5, 100), SyncAction::Download},
        // A listing that gives a year instead of a time: the sizes alone decide.
        {"no remote time, same size", facts(5, 999), facts(5, none), SyncAction::None},
        {"no remote time, local larger", facts(6, 1), facts(5, none), SyncAction::Upload},
        {"no remote time, remote larger", facts(4, 999), facts(5, none), SyncAction::Download},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareSyncFile(c.local, c.remote), c.want) << c.what;
}

// listingSeconds gives nullopt when the time of day is unknown or the month is out of range, as 0
// is here. mdtmSeconds needs reply code 213 and a full 14-digit UTC stamp, and drops any fraction,
// so "...123459.123" gives at + 59. A short stamp or month 13 gives nullopt.
TEST(SyncCompare, TimesAreReadInOneClock) {
    // 2024-03-01 12:34 UTC.
    constexpr std::int64_t at = 1709296440;
    ListingTime listed{2024, 3, 1, 12, 34, true};
    EXPECT_EQ(listingSeconds(listed), at);
    listed.timeKnown = false; // "2024-03-01 12.00": no time of day
    EXPECT_EQ(listingSeconds(listed), std::nullopt);
    EXPECT_EQ(listingSeconds(ListingTime{2024, 0, 1, 12, 34, true}), std::nullopt);

    EXPECT_EQ(mdtmSeconds(Reply{213, {"213 20240301123400"}}), at);
    EXPECT_EQ(mdtmSeconds(Reply{213, {"213 20240301123459.123"}}), at + 59);
    EXPECT_EQ(mdtmSeconds(Reply{550, {"550 No such file."}}), std::nullopt);
    EXPECT_EQ(mdtmSeconds(Reply{213, {"213 2024"}}), std::nullopt);
    EXPECT_EQ(mdtmSeconds(Reply{213, {"213 20241301123400"}}), std::nullopt);

    EXPECT_EQ(utcTimeText(at + 5), "20240301123405");
    // at is a whole minute (1709296440 = 28488274 × 60), so at + 59 falls in the same minute and
    // at + 60 starts the next one.
    EXPECT_EQ(minuteOf(at + 59), minuteOf(at));
    EXPECT_NE(minuteOf(at + 60), minuteOf(at));
}

// A part name is a leading dot, the file name and ".tandrel-part". Recognition needs both the
// leading dot and that suffix with a name between them, so the suffix alone, the suffix without
// the dot and a plain hidden name are all refused.
TEST(SyncCompare, TemporaryNamesAreRecognised) {
    EXPECT_EQ(syncPartName("a.txt"), ".a.txt.tandrel-part");
    EXPECT_TRUE(isSyncPartName(syncPartName("a.txt")));
    for (const char* name : {"a.txt", ".tandrel-part", "a.tandrel-part", ".hidden"})
        EXPECT_FALSE(isSyncPartName(name)) << name;
}

} // namespace
