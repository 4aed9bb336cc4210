// The session window and a real engine against a real server on 127.0.0.1: the questions of a
// transfer reach the user and the answers reach the engine, and the progress window comes and
// goes with the transfer.
#include "core/dialogs/AutoResumeQuestion.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/dialogs/TransferProgressWindow.h"
#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using testsupport::pumpUntil;

// Builds n lowercase letters where byte i is 'a' plus (i*7 + i/13) % 26: i=0 gives 'a', i=1 gives
// 'h', i=13 gives (91+1)%26 = 14, 'o'. The content is fixed for a given n, so a file copied with a
// wrong offset or a missing block fails the byte-for-byte comparisons.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

// Each test gets a fresh temporary registry, its own PyFtpServer, an empty local folder and a
// session window that has already logged in and gone idle before the test body runs.
class TransferSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded into the temporary registry before the window opens, so the login reads a 5
        // second connection timeout.
        temp.seed({{"connection_timeout", 5}});
        platform::Registry reg(temp.file());
        // With no stored autoresume choice the auto-resume offer can appear, and the first test
        // can check that answering No still stores nothing here.
        reg.deleteValue(kRootKey, "autoresume");

        // The window's process exits are reported into exitCode rather than ending the test run;
        // TearDown hands the same exitCode back when ending the window.
        form = testsupport::openSessionWindow(testsupport::savingLoginFor(server), exitCode);
        // A failed assertion in SetUp skips the test body; the server's log is printed to show how
        // the login went.
        ASSERT_TRUE(testsupport::loggedInAndIdle(*form)) << server.log();
        // Kept so a test can check that the title is back to its logged-in text once a transfer is
        // over.
        caption = form->windowTitle();
    }
    void TearDown() override {
        // Their watchers look at the test body's variables, which are gone now.
        for (QTimer* t : timers)
            delete t;
        // Runs after the timers are gone, so no watcher fires while the window is being shut down.
        testsupport::endSessionWindow(form.get(), exitCode);
    }
    // Matches whole lines only, so "Uploaded 0 files." does not match a longer line that merely
    // contains it.
    bool paneHas(const QString& line) const {
        return form->parts().messagePane->toPlainText().split('\n').contains(line);
    }
    // Plays the user while a command runs: `watch` looks at the windows every few ms.
    void whileRunning(std::function<void()> watch) {
        // Parented to the window and connected with it as the context, so the watcher runs on the
        // GUI thread and only while the event loop turns during a command.
        auto* t = new QTimer(form.get());
        // Every 5 ms a dialog that has just appeared is answered before the engine would wait long
        // on it.
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, form.get(), watch);
        t->start();
        // Kept so TearDown can delete every watcher before the test's captured variables go out of
        // scope.
        timers.push_back(t);
    }

    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    testsupport::TempDir local;
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QString caption;
    std::vector<QTimer*> timers;
};

// The server holds 300000 bytes and the local copy only its first 120000, so a resume has 180000
// bytes left to fetch.
TEST_F(TransferSession, ResumeAnsweredInTheWindowCompletesTheFileAndOffersAutoResume) {
    const std::string data = pattern(300000);
    writeFile(server.root().path() / "song.mp3", data);
    writeFile(local.path() / "song.mp3", data.substr(0, 120000));

    ASSERT_TRUE(form->doCommand(cmd::Reload{})); // the files came after the login's listing
    TransferWindows* tw = form->parts().transferWindows;
    bool progressShown = false;
    bool resumeEnabled = false;
    QString question;
    int offers = 0;
    // Records whether the progress window ever showed, answers the replace question with Resume
    // and declines the auto-resume offer with No, counting each offer seen.
    whileRunning([&] {
        progressShown = progressShown || tw->copyMoveWind()->isVisible();
        if (tw->overWriteWind()->isVisible()) {
            question = tw->overWriteWind()->windowTitle();
            resumeEnabled = tw->overWriteWind()->resumeButton()->isEnabled();
            tw->overWriteWind()->resumeButton()->click();
        }
        if (tw->autoresumeForm()->isVisible()) {
            ++offers;
            tw->autoresumeForm()->noButton()->click();
        }
    });
    // The target is the local folder with a trailing slash, so the file keeps its server name
    // inside it.
    EXPECT_TRUE(form->doCommand(cmd::Download{{"/song.mp3"}, local.str() + "/"}));

    EXPECT_EQ(question, "Confirm File Replace");
    EXPECT_TRUE(resumeEnabled) << "shorter local file, server with REST";
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(readFile(local.path() / "song.mp3") == data) << "resumed, byte for byte";
    // The progress window may still be up just after the command returns, so the test polls for up
    // to 5 seconds before checking that the caption is restored.
    ASSERT_TRUE(pumpUntil([&] { return !tw->copyMoveWind()->isVisible(); }, 5s));
    EXPECT_EQ(form->windowTitle(), caption);
    // "&No" without the check leaves the choice open for the next time.
    EXPECT_FALSE(platform::Registry(temp.file()).valueExists(kRootKey, "autoresume"));
}

// Each local file is longer than the server's copy, so every upload target already exists and
// would be replaced.
TEST_F(TransferSession, ClosingTheQuestionSkipsEveryExistingTarget) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeFile(server.root().path() / name, "server copy");
        writeFile(local.path() / name, "local copy, longer than the server's");
    }
    ASSERT_TRUE(form->doCommand(cmd::Reload{})); // the files came after the login's listing
    TransferWindows* tw = form->parts().transferWindows;
    int asked = 0;
    whileRunning([&] {
        if (tw->overWriteWind()->isVisible()) {
            ++asked;
            // Closes the question without choosing a button; asked staying at 1 shows that one
            // close covers all three files.
            tw->overWriteWind()->close();
        }
    });
    std::vector<std::string> paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        paths.push_back((local.path() / name).string());
    EXPECT_TRUE(form->doCommand(cmd::Upload{paths}));
    EXPECT_EQ(asked, 1);
    // Nothing was sent, which is also confirmed below by each server file keeping its own text.
    EXPECT_TRUE(paneHas("Uploaded 0 files."))
        << form->parts().messagePane->toPlainText().toStdString();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(readFile(server.root().path() / name), "server copy") << name;
}

// Two of the three listed files are selected; the third must stay on the server.
TEST_F(TransferSession, ToolbarDownloadTakesTheSelectedFilesIntoThePickedFolder) {
    writeFile(server.root().path() / "notes.txt", "first");
    writeFile(server.root().path() / "photo.jpg", pattern(70000));
    writeFile(server.root().path() / "skip.me", "not selected");
    ASSERT_TRUE(form->doCommand(cmd::Reload{}));
    FileListView* list = form->parts().fileList;
    // Waits until the model lists all three files after the reload, before rows are selected by
    // index.
    ASSERT_TRUE(pumpUntil([&] { return list->model()->rowCount() == 3; }));
    for (int row = 0; row < 3; ++row)
        if (list->model()->rowAt(row).name != "skip.me")
            list->detailsView()->selectionModel()->select(list->model()->index(row, 0),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);

    // The folder picker is the real one: choose the folder in it as a user would.
    bool picked = false;
    // Looks among the top-level windows for the folder picker that the Download action opens;
    // picked makes sure it is answered only once.
    whileRunning([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible() && !picked) {
                picked = true;
                d->setDirectory(QString::fromStdString(local.str()));
                static_cast<QDialog*>(d)->accept(); // as its Choose button does
            }
    });
    // Finds the toolbar action by its text; with several actions named Download, the last one
    // found is used.
    QAction* download = nullptr;
    for (QAction* a : form->findChildren<QAction*>())
        if (a->text() == "Download")
            download = a;
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->isEnabled());
    // The picker opens from inside this call, so it is the watcher that chooses the folder.
    download->trigger();

    EXPECT_TRUE(picked);
    EXPECT_EQ(readFile(local.path() / "notes.txt"), "first");
    EXPECT_TRUE(readFile(local.path() / "photo.jpg") == pattern(70000));
    EXPECT_FALSE(fs::exists(local.path() / "skip.me"));
    EXPECT_TRUE(paneHas("Downloaded 2 files."))
        << form->parts().messagePane->toPlainText().toStdString();
}

// One plain file and one folder holding a file are dropped, so the upload has to go into the
// folder's contents as well.
TEST_F(TransferSession, LocalFilesDroppedOnTheListAreUploaded) {
    writeFile(local.path() / "dropped.txt", "from the file manager");
    fs::create_directory(local.path() / "album");
    writeFile(local.path() / "album" / "one.png", pattern(5000));

    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString((local.path() / "dropped.txt").string())),
         QUrl::fromLocalFile(QString::fromStdString((local.path() / "album").string()))});
    // Below the rows of the list: into the current folder.
    QWidget* list = form->parts().fileList->detailsView()->viewport();
    // 5 px in from the left and 5 px above the bottom of the viewport, the spot the comment above
    // calls below the rows; the enter event is sent and must be accepted before the drop, as in a
    // real drag.
    const QPoint below(5, list->height() - 5);
    QDragEnterEvent enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(below), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
    ASSERT_TRUE(drop.isAccepted());

    // The upload runs after the drop event has returned, so the pane is polled for the result
    // line.
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Uploaded 2 files."); }))
        << form->parts().messagePane->toPlainText().toStdString();
    EXPECT_EQ(readFile(server.root().path() / "dropped.txt"), "from the file manager");
    EXPECT_TRUE(readFile(server.root().path() / "album" / "one.png") == pattern(5000));
}

} // namespace
