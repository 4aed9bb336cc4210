// The edit list's own rules: when a change that failed is tried again, and which rows hold the
// session's close.
#include "core/engine/EditedFiles.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(EditedFiles, AFailedChangeWaitsLongerEachTimeAndANewSaveStartsAgain) {
    constexpr std::int64_t s = 1000;
    struct Step {
        const char* date;
        std::int64_t wait;
    } steps[] = {
        {"a", 30 * s},  {"a", 60 * s},  {"a", 120 * s},
        {"a", 240 * s}, {"a", 240 * s}, // no longer than four minutes
        {"b", 30 * s},                  // a new save
        {"b", 60 * s},
    };
    EditedFile f;
    std::int64_t now = 5000;
    for (const Step& step : steps) {
        EditedFiles::noteFailure(f, step.date, now);
        EXPECT_EQ(f.failedDate, step.date);
        EXPECT_EQ(f.retryAtMs - now, step.wait) << step.date << " try " << f.failedTries;
        now += 1000;
    }
}

TEST(EditedFiles, OnlyRunningProgramsAndDueLastLooksHoldTheClose) {
    struct Case {
        bool exited, handedOver, kept, holds;
    } cases[] = {
        {false, false, false, true}, // its program runs
        {true, false, false, true},  // ended; its last look is due
        {true, true, false, false},  // handed over: watched until the session ends
        {true, false, true, false},  // kept for an upload that failed
    };
    for (const Case& c : cases) {
        EditedFiles list("/nonexistent/");
        EditedFile f;
        f.exited = c.exited;
        f.handedOver = c.handedOver;
        f.kept = c.kept;
        list.add(f);
        EXPECT_EQ(list.anyProgramRunning(), c.holds) << c.exited << c.handedOver << c.kept;
    }
}
