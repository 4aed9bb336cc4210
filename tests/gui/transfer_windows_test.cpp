// The session window's transfer side: the replace question, the auto-resume offer, the disk
// space question, the progress windows and their Cancel buttons, and the ways a transfer is
// started (toolbar and dropped files). Every question is answered exactly once, whichever way
// the user leaves it, and a window that goes away releases the engine.
#include "core/dialogs/AutoResumeQuestion.h"
#include "core/dialogs/DeleteProgressWindow.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/dialogs/TransferAnimation.h"
#include "core/dialogs/TransferProgressWindow.h"
#include "core/engine/Listing.h"
#include "core/engine/Reporter.h"
#include "core/engine/SessionControl.h"
#include "core/engine/SessionEngine.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/TransferWindows.h"
#include "qtplatform/messages/QtWindowPort.h"
#include "shared/Trace.h"
#include "support/QtPump.h"
#include "support/RecordingWindowPort.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

// Builds a replace question whose fields each hold a different text: the two dates are even in
// different formats, so every label check below can tell which field landed where. Only
// resumeAllowed changes between callers.
ToverWriteQuestion sampleQuestion(bool resumeAllowed) {
    ToverWriteQuestion q;
    q.questionText = "This folder already contains a file named 'report.pdf'.";
    q.existingSize = "1.20 Mb";
    q.existingDate = "modified: 12/03/2025 10:14:00";
    q.newSize = "2.41 Mb";
    q.newDate = "modified: 2025-03-14 08:02:00";
    q.fileName = "report.pdf";
    q.resumeAllowed = resumeAllowed;
    return q;
}

// Blocks until the slot is settled. A slot released with no answer turns into a word that no row
// expects, so that case fails the comparison instead of passing by accident.
std::string answerWord(const std::shared_ptr<AnswerSlot<std::string>>& slot) {
    return slot->wait().value_or("<not a word>");
}

// True when any recorded debug line ends with `line`. Matching only the end lets the check pass
// whatever the trace puts in front of the text.
bool traced(const std::string& line) {
    const auto lines = Trace::instance().debugLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        // The length test must come first: l.size() - line.size() is unsigned, so on a shorter
        // line it would wrap to a huge start position.
        return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
    });
}

// -------------------------------------------------------------------------------------------
// Replace question

TEST(OverwriteQuestion, EveryWayOutAnswersItsWordOnceAndHides) {
    // One way of leaving the question: a label for failure messages, the action that leaves it,
    // and the word the slot must then hold.
    struct Row {
        const char* way;
        std::function<void(ReplaceQuestion&)> act;
        const char* word;
    };
    // Neither way out without a button says Yes. The close box answers "No to All" and Escape
    // answers "No", so dismissing the window never replaces a file.
    const Row rows[] = {
        {"Resume", [](ReplaceQuestion& w) { w.resumeButton()->click(); }, "Resume"},
        {"Yes to All", [](ReplaceQuestion& w) { w.yesToAllButton()->click(); }, "Yes to All"},
        {"Yes", [](ReplaceQuestion& w) { w.yesButton()->click(); }, "Yes"},
        {"No", [](ReplaceQuestion& w) { w.noButton()->click(); }, "No"},
        {"No to All", [](ReplaceQuestion& w) { w.noToAllButton()->click(); }, "No to All"},
        {"close box", [](ReplaceQuestion& w) { w.close(); }, "No to All"},
        {"Escape", [](ReplaceQuestion& w) { QTest::keyClick(&w, Qt::Key_Escape); }, "No"},
    };
    // Reusing the window across rows checks that each ask() starts afresh. The window must show
    // again after it hid, and an earlier answer must not reach the next slot.
    ReplaceQuestion wind; // one window serves every question
    for (const Row& row : rows) {
        auto slot = std::make_shared<AnswerSlot<std::string>>();
        wind.ask(sampleQuestion(true), slot);
        ASSERT_TRUE(wind.isVisible()) << row.way;
        // The replace question is not modal, unlike the auto-resume offer below.
        EXPECT_FALSE(wind.isModal());
        EXPECT_FALSE(slot->answered()) << row.way;
        row.act(wind);
        // Clicking or closing answers at once, so no event pump is needed before reading the slot.
        ASSERT_TRUE(slot->answered()) << row.way;
        EXPECT_EQ(answerWord(slot), row.word) << row.way;
        EXPECT_FALSE(wind.isVisible()) << row.way;
        EXPECT_FALSE(wind.questionOpen()) << row.way;
        // A late second click (a double click) must not overwrite the answer.
        wind.noButton()->click();
        // The extra click on No comes after the slot is settled; the slot still holds the first
        // word, so a slot is answered only once.
        EXPECT_EQ(answerWord(slot), row.word) << row.way;
    }
}

// The rows go allowed, refused, allowed. This checks that Resume is enabled again after a refusal,
// not only in its first state.
TEST(OverwriteQuestion, ShowsTheQuestionAndOffersResumeOnlyWhenAllowed) {
    ReplaceQuestion wind;
    EXPECT_EQ(wind.windowTitle(), "Confirm File Replace");
    for (bool allowed : {true, false, true}) {
        auto slot = std::make_shared<AnswerSlot<std::string>>();
        wind.ask(sampleQuestion(allowed), slot);
        // Resume is enabled exactly when the question allows it. The other buttons are offered in
        // every case.
        EXPECT_EQ(wind.resumeButton()->isEnabled(), allowed);
        EXPECT_EQ(wind.questionLabel()->text(),
                  "This folder already contains a file named 'report.pdf'.");
        EXPECT_EQ(wind.existingSizeLabel()->text(), "1.20 Mb");
        EXPECT_EQ(wind.existingDateLabel()->text(), "modified: 12/03/2025 10:14:00");
        EXPECT_EQ(wind.newSizeLabel()->text(), "2.41 Mb");
        EXPECT_EQ(wind.newDateLabel()->text(), "modified: 2025-03-14 08:02:00");
        // Both files get an icon, whatever their names.
        EXPECT_FALSE(wind.existingIcon()->pixmap().isNull());
        EXPECT_FALSE(wind.newIcon()->pixmap().isNull());
        // Yes is the default button, so Enter replaces just this one file.
        EXPECT_TRUE(wind.yesButton()->isDefault());
        // Answers each round so that the next ask() finds no question open.
        wind.yesButton()->click();
    }
    // The buttons from left to right.
    std::vector<std::pair<int, QString>> order;
    // The buttons are listed out of order and then sorted by their x position. The expected list
    // therefore checks the layout on screen, not the order in which the buttons were made.
    for (QPushButton* b : {wind.noToAllButton(), wind.yesButton(), wind.resumeButton(),
                           wind.noButton(), wind.yesToAllButton()})
        order.emplace_back(b->geometry().x(), b->text());
    std::sort(order.begin(), order.end());
    QStringList texts;
    for (const auto& o : order)
        texts << o.second;
    EXPECT_EQ(texts, QStringList({"Resume", "Yes to All", "Yes", "No", "No to All"}));
}

// -------------------------------------------------------------------------------------------
// Auto-resume offer

TEST(AutoresumeOffer, ReportsTheChoiceAndTheCheckBoxOnlyWithNo) {
    // One way out of the offer: how it is left, whether "don't ask again" is ticked, and the
    // choice expected.
    struct Row {
        const char* way;
        bool checked;
        AutoresumeChoice choice;
    };
    // The tick only counts together with No or the close box. With Yes it is dropped, so a ticked
    // "yes" still reports plain Yes.
    const Row rows[] = {
        {"yes", false, AutoresumeChoice::Yes},
        {"yes", true, AutoresumeChoice::Yes},
        {"no", false, AutoresumeChoice::No},
        {"no", true, AutoresumeChoice::NoDontAskAgain},
        {"close box", false, AutoresumeChoice::No},
        {"close box", true, AutoresumeChoice::NoDontAskAgain},
    };
    AutoResumeQuestion form;
    EXPECT_EQ(form.windowTitle(), "Auto-resume?");
    EXPECT_TRUE(form.yesButton()->isDefault());
    for (const Row& row : rows) {
        auto slot = std::make_shared<AnswerSlot<AutoresumeChoice>>();
        form.ask(slot);
        ASSERT_TRUE(form.isVisible()) << row.way;
        // The offer is modal, unlike the replace question.
        EXPECT_TRUE(form.isModal());
        // One form serves every row, so this also checks that the previous row's tick was cleared.
        EXPECT_FALSE(form.dontAskAgain()->isChecked()) << "a new offer starts unchecked";
        form.dontAskAgain()->setChecked(row.checked);
        EXPECT_FALSE(slot->answered()) << "the check box alone decides nothing";
        const std::string way = row.way;
        if (way == "yes")
            form.yesButton()->click();
        else if (way == "no")
            form.noButton()->click();
        else
            form.close();
        ASSERT_TRUE(slot->answered()) << row.way;
        // The slot is already answered, so wait() returns at once here.
        const std::optional<AutoresumeChoice> got = slot->wait();
        ASSERT_TRUE(got.has_value()) << row.way;
        EXPECT_EQ(*got, row.choice) << row.way << " checked=" << row.checked;
        EXPECT_FALSE(form.isVisible());
    }
}

// -------------------------------------------------------------------------------------------
// The session window's handlers, with an engine that is never started

class TransferWindowsTest : public ::testing::Test {
protected:
    // The window is shown so that dialogs parented to it can become visible and its title changes
    // can be read. Each hook records instead of acting: doCommand stores the command and reports
    // success, pickFolder counts its calls and returns pickedFolder, and the tests set selection
    // and pickedFiles before calling download() or upload().
    TransferWindowsTest() {
        window.setWindowTitle("Tandrel 1.2 - joe@127.0.0.1:2121");
        window.resize(400, 300);
        window.show();
        TransferWindows::Hooks hooks;
        // The handlers reach an engine that is never started. Cancel clicks and stop words
        // therefore land in engine fields the tests read directly.
        hooks.engine = [this] { return &control; };
        // The caption hook returns the same text the window started with. That is the title the
        // session window gets back when the progress window hides.
        hooks.sessionCaption = [] { return QString("Tandrel 1.2 - joe@127.0.0.1:2121"); };
        hooks.doCommand = [this](const SessionCommand& c) {
            commands.push_back(c);
            return true;
        };
        hooks.selectedRemotePaths = [this] { return selection; };
        hooks.pickFolder = [this](QWidget*) {
            ++foldersAsked;
            return pickedFolder;
        };
        hooks.pickFiles = [this](QWidget*) { return pickedFiles; };
        // TransferWindows is made last, once every hook and every member a hook refers to exists.
        transfers = new TransferWindows(&window, std::move(hooks));
    }

    // Asserts that handle() claimed the event, so a test fails if the event would have been left
    // to the session window.
    void post(const SessionEvent& e) { ASSERT_TRUE(transfers->handle(e)); }

    testsupport::TempRegistry registry;
    testsupport::RecordingWindowPort enginePort;
    HostRecord host;
    // The engine needs enginePort and host, and control needs the engine. Members are built in
    // declaration order, so these lines must stay below what they use.
    SessionEngine engine{enginePort, host};
    SessionControl control{engine};
    QWidget window;
    TransferWindows* transfers = nullptr;

    // Every command the handlers issued, in order.
    std::vector<SessionCommand> commands;
    std::vector<std::string> selection;
    QString pickedFolder;
    QStringList pickedFiles;
    // How many times the folder picker was opened.
    int foldersAsked = 0;
};

// handle() returns false for events it does not own, including a question of another kind.
TEST_F(TransferWindowsTest, OtherMessagesAreLeftToTheSessionWindow) {
    EXPECT_FALSE(transfers->handle(ev::PaneLine{}));
    EXPECT_FALSE(transfers->handle(Asked<PasswordQuestion>{}));
}

TEST_F(TransferWindowsTest, ReplaceQuestionGoesToTheWindowAndBack) {
    auto slot = std::make_shared<AnswerSlot<std::string>>();
    // Resume is not allowed here, so the window must show it disabled.
    post(Asked<ToverWriteQuestion>{sampleQuestion(false), slot});
    ReplaceQuestion* wind = transfers->overWriteWind();
    ASSERT_TRUE(wind->isVisible());
    EXPECT_FALSE(wind->resumeButton()->isEnabled());
    wind->yesToAllButton()->click();
    EXPECT_EQ(answerWord(slot), "Yes to All");
}

TEST_F(TransferWindowsTest, AutoresumeOfferGoesToTheFormAndBack) {
    auto slot = std::make_shared<AnswerSlot<AutoresumeChoice>>();
    post(Asked<AutoresumeQuestion>{{}, slot});
    AutoResumeQuestion* form = transfers->autoresumeForm();
    ASSERT_TRUE(form->isVisible());
    form->dontAskAgain()->setChecked(true);
    form->noButton()->click();
    EXPECT_EQ(slot->wait(), AutoresumeChoice::NoDontAskAgain);
}

// Only Yes goes on; No and Escape both stop the action.
TEST_F(TransferWindowsTest, DiskSpaceQuestionNamesBothSizesAndGoesOnOnlyWithYes) {
    struct Row {
        const char* way;
        bool goOn;
    };
    for (const Row& row : {Row{"Yes", true}, Row{"No", false}, Row{"Escape", false}}) {
        auto slot = std::make_shared<AnswerSlot<bool>>();
        // The first size is the free space and the second the space needed. Worked: 1610612736 /
        // 1073741824 = 1.50 Gb left, and 2254857830 / 1073741824 ≈ 2.10 Gb required.
        post(Asked<DiskSpaceQuestion>{{1610612736, 2254857830}, slot});
        // The same box is reused for every row.
        QMessageBox* box = transfers->diskSpaceBox();
        ASSERT_TRUE(box->isVisible()) << row.way;
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text().toStdString(),
                  "The action requires 2.10 Gb of disk space and the drive only has 1.50 Gb "
                  "left. Would you like to continue anyway?");
        const std::string way = row.way;
        if (way == "Yes")
            box->button(QMessageBox::Yes)->click();
        else if (way == "No")
            box->button(QMessageBox::No)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
        // Each way, including Escape, settles the slot before the box hides.
        ASSERT_TRUE(slot->answered()) << row.way;
        EXPECT_EQ(slot->wait(), row.goOn) << row.way;
        EXPECT_FALSE(box->isVisible()) << row.way;
    }
    // Same field order as above: {0, 512} means 0 bytes left and 512 bytes needed, and sizes this
    // small are written in bytes.
    EXPECT_EQ(diskSpaceQuestionText({0, 512}).toStdString(),
              "The action requires 512 bytes of disk space and the drive only has 0 bytes "
              "left. Would you like to continue anyway?");
}

TEST_F(TransferWindowsTest, CopyMoveWindowStartsEstimatingAndShowsTheEnginesTexts) {
    TransferProgressWindow* wind = transfers->copyMoveWind();
    ASSERT_FALSE(wind->isVisible());
    // The value 40 shows what opening resets: the overall bar goes to 0, while the file bar keeps
    // its value.
    wind->currentBar()->setValue(40); // left from the previous transfer

    // Opening starts the animation and fills every label with the estimating texts.
    post(ev::TransferWindow{true});
    ASSERT_TRUE(wind->isVisible());
    EXPECT_TRUE(wind->animation()->running());
    EXPECT_EQ(wind->windowTitle(), "Estimating...");
    EXPECT_EQ(wind->remainingLabel()->text(), "Estimating...");
    EXPECT_EQ(wind->speedLabel()->text(), "0 bytes / sec");
    EXPECT_EQ(wind->receivedLabel()->text(), "0 bytes");
    EXPECT_EQ(wind->sentLabel()->text(), "0 bytes");
    EXPECT_EQ(wind->fromLabel()->text(), "");
    EXPECT_EQ(wind->toLabel()->text(), "");
    EXPECT_EQ(wind->bottomLine()->text(), "Estimating...");
    EXPECT_EQ(wind->allBar()->value(), 0);
    EXPECT_EQ(wind->currentBar()->value(), 40) << "the file bar keeps its value";

    // The texts are made from the engine's facts when they arrive.
    TransferFacts p;
    p.started = true;
    p.from = "/pub/releases/debian/iso/debian-12.4.0-amd64-netinst.iso";
    p.to = "/home/joe/debian-12.4.0-amd64-netinst.iso";
    // Worked: 659556665 − 244423066 = 415133599 bytes still to go, which is 395.90 Mb at 1048576
    // bytes a Mb. The done 244423066 bytes are 233.10 Mb, and 11974738 bytes a second is 11.42
    // Mb/s.
    p.totalBytes = 659556665;
    p.doneBytes = 244423066;
    p.filesLeft = 3;
    p.bytesPerSecond = 11974738.0;
    p.status = TransferFacts::Status::TimeLeft;
    p.secondsLeft = 34;
    p.overallPercent = 37;
    p.filePercent = 62;
    // The second field false makes this a full update; true, below, changes only the bottom line.
    post(ev::TransferProgress{p, false});
    EXPECT_EQ(wind->windowTitle(), "37% Downloading...");
    // The session window's title follows the progress window's title.
    EXPECT_EQ(window.windowTitle(), "37% Downloading...");
    // The long source path is cut in the middle and its file name kept whole. The shorter target
    // path is shown unchanged.
    EXPECT_EQ(wind->fromLabel()->text(), "/pub/relea.../.../iso/debian-12.4.0-amd64-netinst.iso");
    EXPECT_EQ(wind->toLabel()->text(), "/home/joe/debian-12.4.0-amd64-netinst.iso");
    // For this transfer the done bytes appear under received, and sent stays at 0 bytes.
    EXPECT_EQ(wind->receivedLabel()->text(), "233.10 Mb");
    EXPECT_EQ(wind->sentLabel()->text(), "0 bytes");
    EXPECT_EQ(wind->speedLabel()->text(), "11.42 Mb/s");
    EXPECT_EQ(wind->remainingLabel()->text(), "395.90 Mb (3 files)");
    EXPECT_EQ(wind->bottomLine()->text(), "34 seconds");
    EXPECT_EQ(wind->allBar()->value(), 37);
    EXPECT_EQ(wind->currentBar()->value(), 62);

    // Only the bottom line: the rest stays as it was.
    TransferFacts status;
    status.status = TransferFacts::Status::Estimating;
    status.estimatingFolder = "/mirror/pub/releases/debian/iso1/";
    status.overallPercent = 99; // ignored
    // A status-only update: its percent and every other field are not applied.
    post(ev::TransferProgress{status, true});
    // The folder's first part gives way to "..", and the rest of the path is kept.
    EXPECT_EQ(wind->bottomLine()->text(), "Estimating size of ../pub/releases/debian/iso1/");
    EXPECT_EQ(wind->speedLabel()->text(), "11.42 Mb/s");
    EXPECT_EQ(wind->windowTitle(), "37% Downloading...");
    EXPECT_EQ(window.windowTitle(), "37% Downloading...");
    EXPECT_EQ(wind->allBar()->value(), 37);

    // Hiding stops the animation and puts back the caption from the sessionCaption hook.
    post(ev::TransferWindow{false});
    EXPECT_FALSE(wind->isVisible());
    EXPECT_FALSE(wind->animation()->running());
    EXPECT_EQ(window.windowTitle(), "Tandrel 1.2 - joe@127.0.0.1:2121");
}

TEST_F(TransferWindowsTest, HidingRestoresAMinimizedSessionWindow) {
    // Both the copy/move window and the delete window restore a minimized session window when they
    // hide.
    const SessionEvent hides[] = {ev::TransferWindow{false}, ev::DeleteWindow{false}};
    for (const SessionEvent& hide : hides) {
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        post(hide);
        // SessionEvent is a variant, so index() tells which of the two events failed.
        EXPECT_FALSE(window.isMinimized()) << hide.index();
    }
}

TEST_F(TransferWindowsTest, CancelSetsTheFlagAndTheWindowWaitsForTheEngine) {
    TransferProgressWindow* wind = transfers->copyMoveWind();
    post(ev::TransferWindow{true});
    // The engine never runs, so only the window can set this flag.
    ASSERT_FALSE(engine.cancelRequested);
    wind->cancelButton()->click();
    EXPECT_TRUE(engine.cancelRequested);
    EXPECT_TRUE(traced("cancelClick"));
    EXPECT_TRUE(wind->isVisible()) << "the engine hides it when the transfer has ended";

    // The flag is reset by hand between the ways, so each way is checked on its own.
    engine.cancelRequested = false;
    QTest::keyClick(wind, Qt::Key_Escape);
    EXPECT_TRUE(engine.cancelRequested) << "Esc is Cancel";
    EXPECT_TRUE(wind->isVisible());

    engine.cancelRequested = false;
    // The close box sets the same flag, but hides the window at once instead of waiting for the
    // engine.
    wind->close();
    EXPECT_TRUE(engine.cancelRequested);
    EXPECT_TRUE(traced("cancelClickKill"));
    EXPECT_FALSE(wind->isVisible()) << "the close box hides it at once";
}

TEST_F(TransferWindowsTest, DeleteWindowShowsTheItemAndCancelWritesTheWord) {
    DeleteProgressWindow* wind = transfers->deleteWind();
    // The delete window has its own show and hide events, apart from the copy/move window.
    post(ev::DeleteWindow{true});
    ASSERT_TRUE(wind->isVisible());
    EXPECT_EQ(wind->windowTitle(), "Deleting...");
    // Each Deleting event puts the item being removed into the window.
    post(ev::Deleting{"old-backups/2024-11.tar.gz"});
    EXPECT_EQ(wind->itemLabel()->text(), "old-backups/2024-11.tar.gz");

    for (const char* way : {"Cancel", "close box"}) {
        // Takes without waiting whatever the previous way left, so the stop word read below comes
        // from this click alone.
        engine.command.take(std::chrono::milliseconds(0));
        if (std::string(way) == "Cancel")
            wind->cancelButton()->click();
        else
            wind->close();
        // Cancel and the close box both write CancelDelete. Unlike the copy/move window's close
        // box, this one leaves the window up until the engine hides it.
        EXPECT_EQ(engine.command.stopWord(), tandrel::StopWord::CancelDelete) << way;
        EXPECT_TRUE(wind->isVisible()) << way << ": the engine hides it";
    }
    post(ev::DeleteWindow{false});
    EXPECT_FALSE(wind->isVisible());
}

TEST_F(TransferWindowsTest, ActivationBringsVisibleWindowsForward) {
    post(ev::TransferWindow{true});
    post(Asked<ToverWriteQuestion>{sampleQuestion(true),
                                   std::make_shared<AnswerSlot<std::string>>()});
    // Only visible ones: nothing hidden may pop up.
    transfers->raiseProgressWindows();
    transfers->raiseOverwriteQuestion();
    EXPECT_TRUE(transfers->copyMoveWind()->isVisible());
    EXPECT_TRUE(transfers->overWriteWind()->isVisible());
    EXPECT_FALSE(transfers->deleteWind()->isVisible());
}

// -------------------------------------------------------------------------------------------
// Starting transfers

TEST_F(TransferWindowsTest, DownloadTakesTheSelectionIntoThePickedFolder) {
    struct Row {
        std::vector<std::string> selected;
        const char* folder;
        std::vector<SessionCommand> expected;
        int foldersAsked;
    };
    // Paths with a blank, |, > or % reach the command unchanged. A slash is added to the folder,
    // but "/" keeps its single one. An empty folder means the picker was cancelled, so no command
    // is sent. An empty selection skips the picker.
    const Row rows[] = {
        {{"/pub/a b.txt", "/pub/x|y>z", "/pub/100%"},
         "/home/joe/Downloads",
         {cmd::Download{{"/pub/a b.txt", "/pub/x|y>z", "/pub/100%"}, "/home/joe/Downloads/"}},
         1},
        {{"/srv/tree"}, "/", {cmd::Download{{"/srv/tree"}, "/"}}, 1},
        {{"/pub/a"}, "", {}, 1}, // the picker was cancelled
        {{}, "/tmp", {}, 0},     // nothing selected: nothing to ask
    };
    // The recorders are reset each row, so the expectations count this row alone.
    for (const Row& row : rows) {
        commands.clear();
        foldersAsked = 0;
        selection = row.selected;
        pickedFolder = row.folder;
        transfers->download();
        EXPECT_EQ(commands, row.expected) << row.folder;
        EXPECT_EQ(foldersAsked, row.foldersAsked) << row.folder;
    }
}

// selectedRemotePaths reads the view's selection and joins each name to the folder passed in.
TEST(TransferSelection, TheSelectedRowsBecomePathsInTheShownFolder) {
    testsupport::TempRegistry registry;
    auto listing = std::make_shared<Listing>();
    const struct {
        const char* name;
        EntryKind kind;
        const char* linkTarget;
    } rows[] = {
        {"docs", EntryKind::Folder, ""},
        {"a b.txt", EntryKind::File, ""},
        {"setup.tar.gz", EntryKind::File, ""},
        // A link is listed as "latest -> release-1.2"; commands name it by its own name.
        {"latest", EntryKind::Link, "release-1.2"},
    };
    for (const auto& r : rows) {
        ListingRow row;
        row.name = r.name;
        row.kind = r.kind;
        row.linkTarget = r.linkTarget;
        // Every row gets the same size; only the names and kinds matter here.
        row.size = 1;
        listing->add(row, LineTrace::Off);
    }
    FileListView list;
    // The listing is shown as the folder /pub.
    list.showListing(listing, "/pub");
    ASSERT_EQ(list.model()->rowCount(), 4);
    // Nothing is selected yet, so the list is empty.
    EXPECT_TRUE(selectedRemotePaths(list, "/pub").empty());

    auto* selection = list.detailsView()->selectionModel();
    // Selects every row except "a b.txt", which also shows that a link is named by its own name,
    // not by its "->" text.
    for (int row = 0; row < 4; ++row)
        if (list.model()->rowAt(row).name != "a b.txt")
            selection->select(list.model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The order of selected rows is not relied on, so the result is sorted before comparing.
    auto paths = selectedRemotePaths(list, "/pub");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, std::vector<std::string>({"/pub/docs", "/pub/latest", "/pub/setup.tar.gz"}));
    // Under the root each name is joined with a single slash.
    paths = selectedRemotePaths(list, "/");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, std::vector<std::string>({"/docs", "/latest", "/setup.tar.gz"}));
}

TEST_F(TransferWindowsTest, UploadSendsThePickedFiles) {
    // Names with a | are passed unchanged.
    pickedFiles = {"/home/joe/notes.txt", "/home/joe/a|b.png"};
    transfers->upload();
    pickedFiles = {};
    // An empty list means the picker was cancelled, so no second command may follow.
    transfers->upload(); // cancelled
    EXPECT_EQ(commands, std::vector<SessionCommand>(
                            {cmd::Upload{{"/home/joe/notes.txt", "/home/joe/a|b.png"}}}));
}

TEST_F(TransferWindowsTest, DroppedLocalFilesAreUploadedAfterTheDropHasEnded) {
    // A plain child widget stands in for the file list.
    QWidget list(&window);
    list.resize(200, 200);
    list.show();
    // After this the widget accepts drops.
    transfers->acceptFileDrops(&list);
    EXPECT_TRUE(list.acceptDrops());

    struct Row {
        QList<QUrl> urls;
        bool accepted;
        std::vector<SessionCommand> expected;
    };
    // Local files are accepted, folders included. A web link alone is refused, and a mix keeps
    // only the local files.
    const Row rows[] = {
        {{QUrl::fromLocalFile("/home/joe/photos"), QUrl::fromLocalFile("/home/joe/cv.pdf")},
         true,
         {cmd::Upload{{"/home/joe/photos", "/home/joe/cv.pdf"}}}},
        {{QUrl("https://example.org/page.html")}, false, {}},
        {{QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/only this.txt")},
         true,
         {cmd::Upload{{"/tmp/only this.txt"}}}},
    };
    for (const Row& row : rows) {
        commands.clear();
        QMimeData data;
        data.setUrls(row.urls);
        // The drag offers both copy and move.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        // ignore() first, so isAccepted() shows only what the handler decided.
        enter.ignore();
        QCoreApplication::sendEvent(&list, &enter);
        EXPECT_EQ(enter.isAccepted(), row.accepted);

        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(&list, &drop);
        EXPECT_EQ(drop.isAccepted(), row.accepted);
        if (row.accepted) {
            // The drop is taken as a copy, not a move, so the dropped files stay where they were.
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        // The upload is sent later, not from inside the drop handler, so the program the files
        // were dragged from is not kept waiting.
        EXPECT_TRUE(commands.empty()) << "not while the file manager still waits";
        // For a refused row the full 300 ms pass, and commands stays empty.
        pumpUntil([&] { return !commands.empty(); }, 300ms);
        EXPECT_EQ(commands, row.expected);
    }
}

// -------------------------------------------------------------------------------------------
// A window that goes away with a question open

TEST(TransferQuestions, AWindowThatGoesAwayReleasesTheAskingEngine) {
    // One kind of question, asked from a background thread through the reporter, with a test for
    // whether its window is up.
    struct Row {
        const char* what;
        // Asks through the reporter and says whether an answer came.
        std::function<bool(Reporter&)> ask;
        std::function<bool(TransferWindows&)> shown;
    };
    // All three kinds of question are run through the same teardown.
    const Row rows[] = {
        {"replace", [](Reporter& r) { return r.ask(sampleQuestion(true)).has_value(); },
         [](TransferWindows& t) { return t.overWriteWind()->isVisible(); }},
        {"auto-resume", [](Reporter& r) { return r.ask(AutoresumeQuestion{}).has_value(); },
         [](TransferWindows& t) { return t.autoresumeForm()->isVisible(); }},
        {"disk space",
         [](Reporter& r) {
             return r.ask(DiskSpaceQuestion{10, 20}).has_value();
         },
         [](TransferWindows& t) { return t.diskSpaceBox()->isVisible(); }},
    };
    for (const Row& row : rows) {
        // Both orders are tried: the port shut down before the window goes, and the window going
        // alone.
        for (bool portFirst : {true, false}) {
            auto window = std::make_unique<QWidget>();
            // The port delivers events to this window; the handler below passes them on to
            // transfers.
            QtEventPort<SessionEvent> port(window.get());
            WindowReporter report(port);
            // Empty hooks are enough, since only the question windows are used.
            auto* transfers = new TransferWindows(window.get(), {});
            port.setHandler([transfers](const SessionEvent& e) { transfers->handle(e); });

            std::atomic<bool> released{false};
            bool answered = true;
            // This thread stands in for the engine. It blocks inside ask() until an answer comes
            // or it is released.
            std::thread engine([&] {
                answered = row.ask(report);
                released = true;
            });
            // Once the window is visible, the engine thread is known to be waiting.
            ASSERT_TRUE(pumpUntil([&] { return row.shown(*transfers); })) << row.what;
            EXPECT_FALSE(released) << row.what;
            // The session window shuts its port down first; a window torn down without it
            // must release the engine all the same.
            if (portFirst)
                port.shutdown();
            // The window is torn down with the question still open and unanswered.
            window.reset();
            // Two seconds bounds the wait, so a thread that is never released shows up as a
            // failure.
            const bool done = pumpUntil([&] { return released.load(); }, 2s);
            if (!done)
                port.shutdown(); // do not hang the test
            // Joining is only safe because the port was shut down above when the release did not
            // come.
            engine.join();
            EXPECT_TRUE(done) << row.what << (portFirst ? " (port first)" : " (window only)");
            // A released question returns no answer, not a made-up one.
            EXPECT_FALSE(answered) << row.what;
        }
    }
}

} // namespace
