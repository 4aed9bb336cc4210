// The properties forms as the session window shows them: filled from the engine's facts and the
// window's own texts, the numeric mode following the boxes, and every way out of a form
// answering the engine's question exactly once with the word the engine expects.
#include "core/dialogs/FilePropertiesWindow.h"
#include "core/dialogs/MultiPropertiesWindow.h"
#include "core/window/PropertiesWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace tandrel;

namespace {

PropertiesInfo fileInfo() {
    PropertiesInfo info;
    info.itemName = "notes.txt";
    info.folderPath = "/pub/";
    info.sizeText = "1.50 Kb (1 536 bytes)";
    info.dateText = "2025-03-14 08:02";
    info.permissions = permissionFlags("-rw-r--r--");
    info.numericText = "644";
    return info;
}

// Builds on the file facts. The size is cleared, the folder's size and contents read "Unknown"
// until a tally arrives, and "750" matches drwxr-x---.
PropertiesInfo folderInfo() {
    PropertiesInfo info = fileInfo();
    info.kind = PropertiesKind::Folder;
    info.itemName = "docs";
    info.typeText = "File Folder";
    info.sizeText.clear();
    info.folderSizeText = info.containsText = "Unknown";
    info.permissions = permissionFlags("drwxr-x---");
    info.numericText = "750";
    return info;
}

// Several items: the name can't be edited, no permissions are set, and the numeric text is the
// placeholder "XXX".
PropertiesInfo severalInfo() {
    PropertiesInfo info;
    info.kind = PropertiesKind::Multiple;
    info.nameEditable = false;
    info.itemName = "Multiple files selected";
    info.typeText = "Multiple types";
    info.locationText = "Multiple locations";
    info.folderSizeText = info.containsText = "Unknown";
    info.dateText = "Multiple dates";
    info.numericText = "XXX";
    return info;
}

class PropertiesWindowsTest : public ::testing::Test {
protected:
    // The hooks stand in for the window's own texts. The form's location is hostName followed by
    // the folder path ("ftp.example.org/pub/"), and the type is the extension plus " document"
    // (".txt document").
    void SetUp() override {
        PropertiesWindows::Hooks hooks;
        hooks.hostName = [] { return std::string("ftp.example.org"); };
        hooks.opensWith = [](const QString&) { return QString("tview"); };
        hooks.fileType = [](std::string_view ext) { return std::string(ext) + " document"; };
        props = new PropertiesWindows(&window, hooks);
    }
    using Slot = std::shared_ptr<AnswerSlot<PropertiesAnswer>>;
    // Posts the question together with a fresh answer slot. The returned slot is how the test
    // reads what the form answered.
    Slot show(const PropertiesInfo& info) {
        auto slot = std::make_shared<AnswerSlot<PropertiesAnswer>>();
        EXPECT_TRUE(props->handle(Asked<PropertiesQuestion>{{info}, slot}));
        return slot;
    }
    // The form must already have answered when this is called. wait() gives an empty optional when
    // the slot was released without an answer.
    static std::optional<PropertiesAnswer> answerOf(const Slot& slot) {
        EXPECT_TRUE(slot->answered());
        return slot->wait();
    }

    QWidget window;
    PropertiesWindows* props = nullptr;
};

TEST_F(PropertiesWindowsTest, TheFileFormShowsTheFactsAndSendsTheNewNameAndMode) {
    const auto slot = show(fileInfo());
    FilePropertiesWindow* f = props->singleForm();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "notes.txt Properties");
    EXPECT_EQ(f->nameEdit()->text(), "notes.txt");
    EXPECT_EQ(f->typeLabel()->text(), ".txt document");
    EXPECT_EQ(f->opensWithLabel()->text(), "tview");
    EXPECT_EQ(f->locationLabel()->text(), "ftp.example.org/pub/");
    EXPECT_EQ(f->sizeLabel()->text(), "1.50 Kb (1 536 bytes)");
    EXPECT_EQ(f->dateLabel()->text(), "2025-03-14 08:02");
    EXPECT_EQ(f->numericEdit()->text(), "644");
    EXPECT_TRUE(f->numericEdit()->isReadOnly());
    // The boxes follow rwx for owner, group and others: -rw-r--r-- gives this pattern, and the
    // pattern gives 644.
    const bool expected[9] = {true, true, false, true, false, false, true, false, false};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f->checkBox(i)->isChecked(), expected[i]) << i;
    EXPECT_TRUE(f->okButton()->isDefault());

    // Each click sums the boxes again.
    QTest::mouseClick(f->checkBox(2), Qt::LeftButton);
    // Box 2 is owner execute, so the owner digit goes from 6 to 7: 644 becomes 744.
    EXPECT_EQ(f->numericEdit()->text(), "744");
    QTest::mouseClick(f->checkBox(6), Qt::LeftButton);
    // Box 6 is others read, so the last digit loses 4: 744 becomes 740.
    EXPECT_EQ(f->numericEdit()->text(), "740");
    f->nameEdit()->setText("renamed.txt");
    f->okButton()->click();
    const auto answer = answerOf(slot);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, "OK");
    EXPECT_EQ(answer->itemName, "renamed.txt");
    EXPECT_EQ(answer->numericText, "740");
    EXPECT_FALSE(f->isVisible());

    // A link opens whatever it leads to, and keeps the engine's type text.
    PropertiesInfo link = fileInfo();
    link.isLink = true;
    link.typeText = "FTP shortcut";
    // The same single form is shown again. This slot is never read, and abandonQuestions releases
    // it at the end of the test.
    show(link);
    EXPECT_EQ(f->opensWithLabel()->text(), "");
    EXPECT_EQ(f->typeLabel()->text(), "FTP shortcut");
    props->abandonQuestions();
}

TEST_F(PropertiesWindowsTest, SeveralItemsShowGreyedAttributesAndTheRunningTotals) {
    const auto slot = show(severalInfo());
    MultiPropertiesWindow* f = props->multiForm();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Multiple files selected");
    EXPECT_FALSE(f->nameEdit()->isEnabled());
    // The placeholder is shown exactly as given. No box is ticked, because no permissions were
    // set.
    EXPECT_EQ(f->numericEdit()->text(), "XXX");
    EXPECT_FALSE(f->attributesLabel()->isEnabled());
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(f->checkBox(i)->isEnabled()) << i;
        EXPECT_FALSE(f->checkBox(i)->isChecked()) << i;
    }
    EXPECT_TRUE(f->recursiveBox()->isHidden());
    EXPECT_EQ(f->locationLabel()->text(), "Multiple locations");
    EXPECT_FALSE(f->iconLabel()->pixmap().isNull());

    // A tally arriving while the form is open fills in the size and contents labels in place.
    props->handle(ev::PropertiesTally{{"2 bytes (2 bytes)", "1 files, 2 folders"}});
    EXPECT_EQ(f->sizeLabel()->text(), "2 bytes (2 bytes)");
    EXPECT_EQ(f->containsLabel()->text(), "1 files, 2 folders");
    f->okButton()->click();
    const auto answer = answerOf(slot);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, "OK");
    // The recursive box is hidden for several items, so the answer does not ask for a recursive
    // change.
    EXPECT_FALSE(answer->recursive);

    // A folder of its own: its boxes are live, and its mode may go to everything inside.
    const auto folderSlot = show(folderInfo());
    EXPECT_EQ(f->windowTitle(), "docs Properties");
    EXPECT_TRUE(f->checkBox(0)->isEnabled());
    EXPECT_TRUE(f->attributesLabel()->isEnabled());
    EXPECT_FALSE(f->recursiveBox()->isHidden());
    EXPECT_EQ(f->locationLabel()->text(), "ftp.example.org/pub/");
    // Group write adds 2 to the middle digit: 750 becomes 770.
    QTest::mouseClick(f->checkBox(4), Qt::LeftButton); // group write
    EXPECT_EQ(f->numericEdit()->text(), "770");
    f->recursiveBox()->setChecked(true);
    f->okButton()->click();
    const auto folderAnswer = answerOf(folderSlot);
    ASSERT_TRUE(folderAnswer);
    EXPECT_EQ(folderAnswer->numericText, "770");
    EXPECT_TRUE(folderAnswer->recursive);
}

// Tries every way out on each of the three kinds of facts. Files go to the single form; folders
// and several items go to the multiple form. The two forms answer Cancel with different words,
// "CANCEL" and "Cancel".
TEST_F(PropertiesWindowsTest, EveryWayOutAnswersOnceWithTheFormsOwnWord) {
    struct Way {
        const char* what;
        std::function<void(QDialog*)> leave;
        bool answers; // false: released without an answer, which the engine takes for Cancel
        const char* singleWord;
        const char* multiWord;
    };
    const Way ways[] = {
        {"OK", [](QDialog* d) { d->findChild<QPushButton*>("okButton")->click(); }, true, "OK",
         "OK"},
        {"Cancel", [](QDialog* d) { d->findChild<QPushButton*>("cancelButton")->click(); }, true,
         "CANCEL", "Cancel"},
        {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, true, "CANCEL", "Cancel"},
        {"close box", [](QDialog* d) { d->close(); }, true, "CANCEL", "Cancel"},
        {"hidden by the engine", [this](QDialog*) { props->handle(ev::PropertiesClosed{}); }, false,
         "", ""},
        {"window going away", [this](QDialog*) { props->abandonQuestions(); }, false, "", ""},
    };
    for (const auto& way : ways) {
        for (const PropertiesInfo& info : {fileInfo(), folderInfo(), severalInfo()}) {
            SCOPED_TRACE(std::string(way.what) + " " + info.itemName);
            const bool single = info.kind == PropertiesKind::File;
            // The form is picked before show(), so each way's lambda gets the dialog that is about
            // to open.
            QDialog* form = single ? static_cast<QDialog*>(props->singleForm())
                                   : static_cast<QDialog*>(props->multiForm());
            const auto slot = show(info);
            way.leave(form);
            EXPECT_FALSE(form->isVisible());
            const auto answer = answerOf(slot);
            // When the engine hides the form, or the window abandons it, there must be no answer
            // at all; a closed form must not still answer Cancel.
            ASSERT_EQ(answer.has_value(), way.answers);
            if (answer) {
                EXPECT_EQ(answer->answer, single ? way.singleWord : way.multiWord);
            }
        }
    }
}

} // namespace
