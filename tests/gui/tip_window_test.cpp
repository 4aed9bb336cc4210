// The tip of the day: the list the program carries, the stored place that advances once per
// session and wraps, browsing without moving it, and switching tips off.
#include "core/tips/TipList.h"
#include "core/tips/TipWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tandrel;

namespace {

class TipWindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed();
        MessageBoxes boxes;
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions << text;
            return answerYes;
        };
        boxes.inform = [this](QWidget*, const QString& text) { infos << text; };
        boxes.error = [this](QWidget*, const QString& text) { infos << text; };
        tip.setMessageBoxes(boxes);
    }
    int stored(const char* name) { return reg.readInt(kRootKey, name); }

    testsupport::TempRegistry temp;
    platform::Registry reg{temp.file()};
    TipWindow tip;
    bool answerYes = true;
    QStringList questions, infos;
};

} // namespace

TEST(TipList, TheCarriedListHoldsTwelveNumberedTips) {
    const TipList& tips = builtInTips();
    ASSERT_EQ(tips.count, 12);
    for (int n = 1; n <= tips.count; ++n)
        EXPECT_TRUE(tips.tip(n).startsWith(QString("Tip #%1: ").arg(n))) << n;
    EXPECT_EQ(tips.tip(13), "");
    // The format itself: a count line, then one tip per line, CR LF or not.
    const TipList parsed = parseTipList("2\r\nTip #1: one\r\nTip #2: two\r\n");
    EXPECT_EQ(parsed.count, 2);
    EXPECT_EQ(parsed.tip(2), "Tip #2: two");
    EXPECT_EQ(tipAfter(0, 12), 1);
    EXPECT_EQ(tipAfter(11, 12), 12);
    EXPECT_EQ(tipAfter(12, 12), 1);
    EXPECT_EQ(tipAfter(40, 12), 1) << "a place past the end wraps as well";
}

TEST_F(TipWindowRun, EachSessionShowsTheNextTipAndBrowsingLeavesThePlace) {
    reg.writeInt(kRootKey, "currentTip", 0);
    tip.ShowTip(-1);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.shownTip(), 1);
    EXPECT_EQ(stored("currentTip"), 1);
    EXPECT_FALSE(tip.previousButton()->isEnabled());
    EXPECT_TRUE(tip.nextButton()->isEnabled());

    for (int n = 2; n <= 12; ++n) {
        tip.nextButton()->click();
        EXPECT_EQ(tip.shownTip(), n);
        EXPECT_EQ(tip.memo()->toPlainText(), builtInTips().tip(n));
    }
    EXPECT_FALSE(tip.nextButton()->isEnabled()) << "the last tip";
    EXPECT_TRUE(tip.previousButton()->isEnabled());
    tip.previousButton()->click();
    EXPECT_EQ(tip.shownTip(), 11);
    EXPECT_EQ(stored("currentTip"), 1) << "browsing does not move the stored place";

    tip.closeButton()->click();
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(questions.isEmpty());

    // The next sessions: 2, and after the last one the first again.
    tip.ShowTip(-1);
    EXPECT_EQ(tip.shownTip(), 2);
    reg.writeInt(kRootKey, "currentTip", 12);
    tip.ShowTip(-1);
    EXPECT_EQ(tip.shownTip(), 1);
    EXPECT_EQ(stored("currentTip"), 1);
}

TEST_F(TipWindowRun, SwitchingTipsOffAsksAndIsStored) {
    tip.ShowTip(-1);
    tip.dontShowBox()->setChecked(true);
    answerYes = false;
    tip.closeButton()->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "The \"Tip of the day\" system contains several hints and trix on how "
                            "to gain maximum utilisation of Tandrel. Are you sure that you want "
                            "to turn this feature off?");
    EXPECT_EQ(stored("showTipOfTheDay"), 1) << "No keeps them on";
    EXPECT_FALSE(tip.isVisible());

    tip.ShowTip(-1);
    answerYes = true;
    tip.close(); // the close box does the same as Close
    EXPECT_EQ(stored("showTipOfTheDay"), 0);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0], "\"Tip of the day\"-system turned off. See settings to turn on again.");

    // Off: nothing shows, and the place stays where it was.
    const int place = stored("currentTip");
    tip.ShowTip(-1);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(stored("currentTip"), place);
}
