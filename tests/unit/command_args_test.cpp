/*
 * Checks that splitCommandItems undoes joinCommandItems, and how it reads argument text typed by
 * hand.
 */
#include "core/engine/CommandArgs.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(CommandArgs, NamesWithSeparatorsSurviveTheRoundTrip) {
    // Names holding the separators '|' and '>', a bare '%', and a literal "%7C" must all come back
    // unchanged, so joining must encode them and splitting must not decode text the user wrote.
    const std::vector<std::string> items = {"/pub/a|b.txt", "/pub/x>y", "/pub/100%", "/plain",
                                            "/pub/%7C literal"};
    const std::string target = "/home/u/dl>here|/";
    auto split = splitCommandItems(joinCommandItems(items, target));
    EXPECT_EQ(split.items, items);
    EXPECT_TRUE(split.hasTarget);
    EXPECT_EQ(split.target, target);
}

TEST(CommandArgs, PlainTextForms) {
    struct Case {
        const char* arg;
        std::vector<std::string> items;
        const char* target;
        bool hasTarget;
    } cases[] = {
        {"/a|/b>/tmp/", {"/a", "/b"}, "/tmp/", true},
        {" /a | /b ", {"/a", "/b"}, "", false},
        {"", {}, "", false},
        {">/t/", {}, "/t/", true},
        {"/a%zz|/b%2", {"/a%zz", "/b%2"}, "", false},
    };
    // In plain text, blanks around items are dropped, a leading '>' gives a target with no items,
    // and malformed '%' sequences stay as typed.
    for (const auto& c : cases) {
        auto s = splitCommandItems(c.arg);
        EXPECT_EQ(s.items, c.items) << c.arg;
        EXPECT_EQ(s.target, c.target) << c.arg;
        EXPECT_EQ(s.hasTarget, c.hasTarget) << c.arg;
    }
}
