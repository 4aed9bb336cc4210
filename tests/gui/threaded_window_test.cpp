// The "Transferring..." window: its texts drawn from a snapshot of the transfer pool, the two
// cancel questions and the orders they give, and the ways in from the session window.
#include "core/engine/SessionControl.h"
#include "core/engine/threaded/TransferPool.h"
#include "core/threaded/ParallelTransfersWindow.h"
#include "core/threaded/ThreadListTexts.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionMenus.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/RecordingWindowPort.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

// Two workers (one downloading half of 2000 bytes, one uploading, just started) and two
// queued files; 10,000 bytes and 3 files done before.
ThreadSnapshot sampleSnapshot(Tick start) {
    // Worker rows are listed positionally. The first worker has done 1,000 of 2,000 bytes; the job
    // ids are 4 and 5. The queued jobs 7 and 9 hold 300 and 200 bytes.
    ThreadSnapshot s;
    s.workers = {
        {0, "Transferring...", "/pub/big.iso", ThreadJob::Download, 50, 1000, 1000, 2000, 4},
        {2, "Connecting to ftp.example.org...", "/home/joe/up.txt", ThreadJob::Upload, 0, 0, 0, 500,
         5}};
    s.queued = {{7, "/pub/a.txt", ThreadJob::Download, 300}, {9, "/pub/b.txt", 1, 200}};
    s.completedBytes = 10000;
    s.completedFiles = 3;
    s.batchStartTick = start;
    return s;
}

// One record per question: its text, and whether a Cancel button was offered besides Yes and No.
struct Asked {
    QString text;
    bool withCancel;
};

// The hooks record every question and cancel order instead of showing boxes or reaching a pool.
// The host hook supplies the name the server label shows.
class ThreadForm : public ::testing::Test {
protected:
    ThreadForm() {
        ParallelTransfersWindow::Hooks hooks;
        hooks.host = [] { return std::string("ftp.example.org"); };
        // The reply is whatever `answer` holds when the button is clicked, so each case sets it
        // beforehand.
        hooks.ask = [this](QWidget*, const QString& text, bool withCancel) {
            asked.push_back({text, withCancel});
            return answer;
        };
        hooks.cancelAll = [this] { ++allOrders; };
        hooks.cancelSelected = [this](CancelSelection s) { selections.push_back(s); };
        form = std::make_unique<ParallelTransfersWindow>(nullptr, std::move(hooks));
    }
    // The selection is cleared first, so exactly the given rows end up selected; an empty list
    // leaves none.
    void select(std::initializer_list<int> rows) {
        form->listView()->clearSelection();
        for (int r : rows)
            form->listView()->topLevelItem(r)->setSelected(true);
    }

    // Declared before `form`, so the window is destroyed before the temporary registry goes away.
    testsupport::TempRegistry registry;
    std::unique_ptr<ParallelTransfersWindow> form;
    std::vector<Asked> asked;
    // Defaults to No, so a stray question gives no cancel-all order.
    QMessageBox::StandardButton answer = QMessageBox::No;
    int allOrders = 0;
    std::vector<CancelSelection> selections;
};

TEST_F(ThreadForm, CaptionColumnsButtonsAndTheMoreToggle) {
    EXPECT_EQ(form->windowTitle(), "Transferring...");
    QTreeWidget* list = form->listView();
    const QStringList columns = {"Filename", "Progress", "Speed", "Status"};
    const int widths[] = {180, 100, 100, 95};
    ASSERT_EQ(list->columnCount(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), columns[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form->cancelButton()->text(), "Cancel");
    EXPECT_EQ(form->moreButton()->text(), "More");
    EXPECT_TRUE(form->moreButton()->isDefault());

    form->show();
    // The compact height is taken after showing. More must add exactly kMoreHeight and reveal the
    // list, and Less must restore the same height.
    const int compact = form->height();
    QTest::mouseClick(form->moreButton(), Qt::LeftButton);
    EXPECT_EQ(form->moreButton()->text(), "Less");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(form->height(), compact + ParallelTransfersWindow::kMoreHeight);
    QTest::mouseClick(form->moreButton(), Qt::LeftButton);
    EXPECT_EQ(form->moreButton()->text(), "More");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(form->height(), compact);
}

TEST_F(ThreadForm, LabelsAndRowsComeFromTheSnapshot) {
    form->showSnapshot(sampleSnapshot(tickCount()));
    EXPECT_EQ(form->serverLabel()->text(), "ftp.example.org");
    // The threads label counts worker rows, not queued ones.
    EXPECT_EQ(form->threadsLabel()->text(), "2");
    // done 10,000 + 1,000; total 10,000 + 2,000 + 500 + 300 + 200.
    EXPECT_EQ(form->transferredLabel()->text().toStdString(), formatSize(11000) + " (3 files)");
    // 13,000 bytes in total minus 11,000 done leaves 2,000 bytes. The 4 files are two running
    // workers and two queued jobs.
    EXPECT_EQ(form->remainingLabel()->text().toStdString(), formatSize(2000) + " (4 files)");
    EXPECT_EQ(form->speedLabel()->text().toStdString(), formatSpeed(1000));
    // 11,000 of 13,000 is about 84.6%, shown rounded as 85.
    EXPECT_EQ(form->progressBar()->value(), 85);

    // Queued rows have no progress and "N/A" for speed. A worker that is still connecting shows 0%
    // and an empty speed.
    const struct {
        const char *name, *progress, *status;
        std::string speed;
    } rows[] = {
        {"big.iso", "50%", "Transferring...", formatSpeed(1000)},
        {"up.txt", "0%", "Connecting to ftp.example.org...", ""},
        {"a.txt", "", "Queued", "N/A"},
        {"b.txt", "", "Queued", "N/A"},
    };
    QTreeWidget* list = form->listView();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->text(0), rows[i].name);
        EXPECT_EQ(item->text(1), rows[i].progress);
        EXPECT_EQ(item->text(2).toStdString(), rows[i].speed);
        EXPECT_EQ(item->text(3), rows[i].status);
    }
    // The text builder is called directly, with a tick of 0 and host "h", to check the icon kind
    // of each row: download, upload, queued.
    const auto texts = threadFormTexts(sampleSnapshot(0), "h", 0);
    EXPECT_EQ(texts.rows[0].image, ThreadListRow::DownloadImage);
    EXPECT_EQ(texts.rows[1].image, ThreadListRow::UploadImage);
    EXPECT_EQ(texts.rows[2].image, ThreadListRow::QueuedImage);

    // A smaller list reuses the first rows and drops the rest.
    QTreeWidgetItem* first = list->topLevelItem(0);
    // Dropping the two queued jobs leaves two rows. The first row must be the same item object,
    // not a new one.
    ThreadSnapshot fewer = sampleSnapshot(tickCount());
    fewer.queued.clear();
    form->showSnapshot(fewer);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0), first);
    // Files that failed or were cancelled are counted as done, and said so.
    fewer.failedFiles = 2;
    form->showSnapshot(fewer);
    EXPECT_EQ(form->transferredLabel()->text().toStdString(),
              formatSize(11000) + " (3 files, 2 did not complete)");
    // Nothing at all: an empty bar, not a division by zero.
    form->showSnapshot(ThreadSnapshot{});
    // An empty snapshot has a total of zero bytes, and the bar still reads 0.
    EXPECT_EQ(form->progressBar()->value(), 0);
    EXPECT_EQ(form->threadsLabel()->text(), "0");
}

// Idle workers stay connected for a while after the last file: they have nothing left to
// move, and the window says that the batch is done.
TEST_F(ThreadForm, IdleWorkersAreNothingLeftAndAFinishedBatchSaysSo) {
    // An idle worker has no path and zero sizes; it must add nothing to the remaining figures.
    const WorkerRow idle{1, "Idle for 3...", "", ThreadJob::Download, 0, 0, 0, 0, 0};
    ThreadSnapshot s;
    s.workers = {idle,
                 {0, "Transferring...", "/pub/big.iso", ThreadJob::Download, 50, 0, 1000, 2000, 4}};
    s.queued = {{7, "/pub/a.txt", ThreadJob::Download, 300}};
    s.completedBytes = 500;
    s.completedFiles = 1;
    s.batchStartTick = tickCount();
    form->showSnapshot(s);
    // 1,300 bytes is the 1,000 left of big.iso's 2,000 plus the queued 300. The 2 files are
    // big.iso and a.txt; the idle worker is not counted.
    EXPECT_EQ(form->remainingLabel()->text().toStdString(), formatSize(1300) + " (2 files)");
    EXPECT_NE(form->bottomLine()->text(), kBatchDone);

    const struct {
        std::int64_t failed;
        const char* bottom;
    } cases[] = {{0, kBatchDone}, {1, "Finished: 1 of 4 files did not complete."}};
    for (const auto& c : cases) {
        ThreadSnapshot done;
        done.workers = {idle, idle};
        done.completedBytes = 5000;
        done.completedFiles = 4;
        done.failedFiles = c.failed;
        done.batchStartTick = tickCount() - 2000;
        done.batchDone = true;
        form->showSnapshot(done);
        EXPECT_EQ(form->remainingLabel()->text().toStdString(), formatSize(0) + " (0 files)");
        EXPECT_EQ(form->bottomLine()->text(), c.bottom);
        // A finished batch reads 100% even though both workers are still listed and counted.
        EXPECT_EQ(form->progressBar()->value(), 100);
        EXPECT_EQ(form->threadsLabel()->text(), "2");
    }
}

// Without a selection there is a Yes/No question about cancelling everything. With a selection the
// three-way question is asked: Yes orders cancel-all, No cancels only the selected rows, Cancel
// orders nothing.
TEST_F(ThreadForm, CancelAsksTheRightQuestionAndGivesItsOrder) {
    struct Case {
        const char* what;
        std::initializer_list<int> selected;
        QMessageBox::StandardButton answer;
        int allOrders;
        bool selectionOrder;
    };
    const Case cases[] = {
        {"nothing selected, Yes", {}, QMessageBox::Yes, 1, false},
        {"nothing selected, No", {}, QMessageBox::No, 0, false},
        {"rows selected, Yes", {1, 3}, QMessageBox::Yes, 1, false},
        {"rows selected, No", {1, 3}, QMessageBox::No, 0, true},
        {"rows selected, Cancel", {1, 3}, QMessageBox::Cancel, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives across the loop, so the snapshot, selection and recorders are reset
        // for each case.
        form->showSnapshot(sampleSnapshot(tickCount()));
        select(c.selected);
        asked.clear();
        allOrders = 0;
        selections.clear();
        answer = c.answer;
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1u);
        // The Cancel button is offered exactly when rows are selected.
        const bool withSelection = c.selected.size() > 0;
        EXPECT_EQ(asked[0].withCancel, withSelection);
        EXPECT_EQ(asked[0].text.toStdString(),
                  withSelection ? "To cancel ALL ongoing transfers, press 'yes',\r\nTo cancel "
                                  "only the ones SELECTED below, press 'No',\r\nTo cancel NONE, "
                                  "press 'Cancel'."
                                : "Are you sure that you want to cancel all transfers?");
        EXPECT_EQ(allOrders, c.allOrders);
        ASSERT_EQ(selections.size(), c.selectionOrder ? 1u : 0u);
        if (c.selectionOrder) {
            // Row 1 is worker 2 with job 5; row 3 is the queued job 9.
            EXPECT_EQ(selections[0].running, std::vector<std::uint64_t>{5});
            EXPECT_EQ(selections[0].queued, std::vector<std::uint64_t>{9});
        }
    }
}

// Delete cancels the selected rows without asking. Rows 0 and 2 are the running job 4 and the
// queued job 7.
TEST_F(ThreadForm, DeleteCancelsTheSelectionAtOnceAndTheCloseBoxAsksToo) {
    form->show();
    form->showSnapshot(sampleSnapshot(tickCount()));
    select({0, 2});
    QTest::keyClick(form->listView(), Qt::Key_Delete);
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].running, std::vector<std::uint64_t>{4});
    EXPECT_EQ(selections[0].queued, std::vector<std::uint64_t>{7});

    select({});
    answer = QMessageBox::Yes;
    form->reject(); // the close box and Esc
    // The close box asks the same question as Cancel with nothing selected; Yes gives one
    // cancel-all order and hides the window.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(allOrders, 1);
    EXPECT_FALSE(form->isVisible());
}

// The session window's ways in: the File menu and the list's popup, sending the pool's
// commands with the picked folder or files.
TEST(ThreadedTransferCommands, MenuItemsSendThePoolsCommands) {
    testsupport::TempRegistry registry;
    SessionWindow form;
    // Each parallel action must be found by object name, belong to its menu, and have a text
    // ending the same way.
    const std::pair<QMenu*, const char*> items[] = {
        {form.parts().menus->fileMenu(), "parallelDownloadAction"},
        {form.parts().menus->fileMenu(), "parallelUploadAction"},
        {form.parts().menus->listPopup(), "listParallelDownloadAction"},
        {form.parts().menus->listPopup(), "listParallelUploadAction"}};
    for (const auto& [menu, name] : items) {
        QAction* a = form.item(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(menu->actions().contains(a)) << name;
        EXPECT_TRUE(a->text().endsWith("with parallel connections...")) << name;
    }

    // A threaded download keeps both paths unchanged, "|" included, and adds a trailing slash to
    // the target folder.
    EXPECT_EQ(downloadCommand({"/pub/a|b", "/pub/tree"}, "/home/joe", true),
              SessionCommand(cmd::DownloadThreaded{{"/pub/a|b", "/pub/tree"}, "/home/joe/"}));
    EXPECT_EQ(uploadCommand({"/home/joe/tree", "/home/joe/x.txt"}, true),
              SessionCommand(cmd::UploadThreaded{{"/home/joe/tree", "/home/joe/x.txt"}}));

    QWidget window;
    std::vector<SessionCommand> sent;
    TransferWindows::Hooks hooks;
    hooks.doCommand = [&](const SessionCommand& c) {
        sent.push_back(c);
        return true;
    };
    hooks.selectedRemotePaths = [] { return std::vector<std::string>{"/pub/tree"}; };
    hooks.pickFolder = [](QWidget*) { return QString("/home/joe"); };
    hooks.pickFiles = [](QWidget*) { return QStringList{"/home/joe/x.txt"}; };
    // download(true) and upload(true) send the threaded commands with the picked folder or files.
    // download() without the flag sends a plain Download to the same folder.
    TransferWindows transfers(&window, std::move(hooks));
    transfers.download(true);
    transfers.upload(true);
    transfers.download();
    EXPECT_EQ(sent, (std::vector<SessionCommand>{cmd::DownloadThreaded{{"/pub/tree"}, "/home/joe/"},
                                                 cmd::UploadThreaded{{"/home/joe/x.txt"}},
                                                 cmd::Download{{"/pub/tree"}, "/home/joe/"}}));
}

// A whole session: the pool's messages show the window while files move and fill it; closing
// the session afterwards does not sit out the workers' idle time-out.
TEST(ThreadedSession, TheWindowShowsWhileFilesMoveAndClosingEndsWithoutWaitingForIdleWorkers) {
    testsupport::TempRegistry temp;
    // Two workers and an idle time-out of 60; the closing check below needs the session to end
    // well before that time-out.
    temp.seed({{"ThreadCount", 2}, {"ThreadIdleTimeout", 60}});
    testsupport::PyFtpOptions o;
    // At 50,000 bytes a second, each 300,000-byte file takes about six seconds, so the window is
    // on screen while files move.
    o.slowDataBytesPerSec = 50000;
    testsupport::PyFtpServer server(o);
    for (int i = 0; i < 4; ++i)
        testsupport::writeFile(server.root().path() / ("f" + std::to_string(i) + ".bin"),
                               testsupport::randomBytes(300000, static_cast<unsigned>(i)));
    SessionWindow form;
    std::optional<int> exitCode;
    form.setProcessExit([&](int code) { exitCode = code; });
    ThostInfo h = testsupport::loginFor(server);
    form.beginSession(h, {});
    form.show();
    // The upload action becoming enabled is taken as the sign that the login has finished.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form.parts().actions.upload->isEnabled(); }))
        << server.log();

    testsupport::TempDir local;
    EXPECT_TRUE(form.doCommand(downloadCommand({"/f0.bin", "/f1.bin", "/f2.bin", "/f3.bin"},
                                               QString::fromStdString(local.str()), true)));
    ParallelTransfersWindow* threads = form.parts().transferWindows->threadWindow();
    // The threaded download must bring the window up by itself, without a menu click.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return threads->isVisible(); }, 10s));
    // It comes up as the files are handed over, perhaps before the workers have taken any.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return threads->threadsLabel()->text() == "2"; }));
    // The server label shows the host the session logged in to.
    EXPECT_EQ(threads->serverLabel()->text(), "127.0.0.1");
    // All four files are listed; with two workers, the last row is still waiting.
    EXPECT_EQ(threads->listView()->topLevelItemCount(), 4);
    EXPECT_EQ(threads->listView()->topLevelItem(3)->text(3), "Queued");
    // The session's own pane says nothing about the pool's files.
    EXPECT_FALSE(form.parts().messagePane->toPlainText().contains("RETR /f0.bin"));

    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            // The pool may not exist yet, so it is checked before its finished list and done
            // state.
            const auto pool = form.engine()->transferPool();
            return pool && pool->finished().size() == 4 && pool->allDone();
        },
        60s));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::filesystem::file_size(local.path() / ("f" + std::to_string(i) + ".bin")),
                  300000u);
    // Closing is timed from just before close() until the exit code is recorded; under 15 seconds
    // shows the idle workers were not waited for.
    const auto closing = std::chrono::steady_clock::now();
    form.close();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return exitCode.has_value(); }, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 15s);
    // Ending the session also hides the transfers window.
    EXPECT_FALSE(threads->isVisible());
}

} // namespace
