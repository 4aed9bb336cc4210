// The search window on a real session: opened from the session, its controls coupled, results
// shown as the engine finds them, and the actions on results carried out on the server->
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SearchWindow.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::writeFile;

namespace {

// Starts a server holding six named files plus forty fillers in other/, logs in with a session
// window, and waits for the first listing before any test touches the search window.
class SearchWindowRun : public ::testing::Test {
protected:
    // The walk's pace; the stop test slows every listing down so that it stops one.
    virtual testsupport::PyFtpOptions serverOptions() const { return {}; }
    // The server is made here rather than as a member initializer so that a subclass's
    // serverOptions override is the one called. During the base constructor the base version would
    // run instead.
    void SetUp() override {
        server = std::make_unique<testsupport::PyFtpServer>(serverOptions());
        temp.seed({{"connection_timeout", 5}});
        platform::Registry reg(temp.file());
        // Points the install folder at temp/bin, the same folder the open test later writes its
        // program into.
        reg.writeString(kRootKey, "InstallDir", (temp.dir() / "bin").string());
        const fs::path root = server->root().path();
        // Each file's content is its own relative path, so an opened or downloaded copy tells
        // where it came from, and sizes follow path length: docs/deep/c.txt is 15 bytes,
        // other/e.TXT 11, docs/a.txt 10, top.txt 7.
        for (const char* name : {"top.txt", "docs/a.txt", "docs/b.log", "docs/deep/c.txt",
                                 "docs/deep/d.txt", "other/e.TXT"})
            writeFile(root / name, std::string(name));
        // Forty one-byte fillers lengthen the listing of other/, which the slow server then takes
        // seconds to send.
        for (int i = 0; i < 40; ++i)
            writeFile(root / "other" / ("filler" + std::to_string(i) + ".bin"), "f");

        MessageBoxes boxes;
        // Every question is recorded and answered yes; information and error boxes are recorded
        // too, so tests assert on their texts instead of seeing dialogs.
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return true;
        };
        boxes.inform = [this](QWidget*, const QString& text) { infos.push_back(text); };
        boxes.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
        form =
            testsupport::openSessionWindow(testsupport::savingLoginFor(*server), exitCode, boxes);
        ASSERT_TRUE(pumpUntil([&] {
            return form->parts().messagePane->toPlainText().contains("Login completed.");
        })) << server->log();
        // The first listing follows the login: a search started before it would find the
        // engine busy and never run.
        ASSERT_TRUE(pumpUntil([&] {
            return form->engine()->idle() &&
                   form->engine()->listing()->getDirListID("top.txt") != -1;
        }));
        win = form->parts().searchWindow;
    }
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode); }
    // Opens the window from the toolbar and searches for `text`.
    void searchFor(const QString& text) {
        // Opens the window through the toolbar action as a user would. The wait needs both the
        // window done searching and the engine idle, since either may finish first.
        form->parts().actions.search->trigger();
        ASSERT_TRUE(win->isVisible());
        win->form()->nameEdit()->setText(text);
        win->form()->searchButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return !win->searching() && form->engine()->idle(); }));
    }
    // Column c of every top-level result row, in the order shown, for checking sorts.
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < win->results()->list()->topLevelItemCount(); ++i)
            out << win->results()->list()->topLevelItem(i)->text(c);
        return out;
    }
    // Clears the selection, then selects and makes current every row whose name matches; with
    // duplicate names the last match ends as current.
    void select(const QString& name) {
        win->results()->list()->clearSelection();
        for (int i = 0; i < win->results()->list()->topLevelItemCount(); ++i)
            if (win->results()->list()->topLevelItem(i)->text(0) == name) {
                win->results()->list()->topLevelItem(i)->setSelected(true);
                win->results()->list()->setCurrentItem(win->results()->list()->topLevelItem(i));
            }
    }

    testsupport::TempRegistry temp;
    std::unique_ptr<testsupport::PyFtpServer> server;
    std::unique_ptr<SessionWindow> form;
    SearchWindow* win = nullptr;
    std::optional<int> exitCode;
    QStringList questions, infos, errors;
};

} // namespace

TEST_F(SearchWindowRun, OpensResetOnTheSessionsFolderAndCouplesItsControls) {
    form->parts().actions.search->trigger();
    ASSERT_TRUE(win->isVisible());
    EXPECT_EQ(win->form()->folderEdit()->text(), "/");
    EXPECT_TRUE(win->form()->nameEdit()->text().isEmpty());
    EXPECT_FALSE(win->form()->fromDate()->isEnabled());
    EXPECT_FALSE(win->form()->minSpin()->isEnabled());
    EXPECT_EQ(win->form()->maxSpin()->value(), 100);
    EXPECT_FALSE(form->centralWidget()->isEnabled()) << "the session waits for the search";

    win->form()->dateCheck()->setChecked(true);
    win->form()->sizeCheck()->setChecked(true);
    EXPECT_TRUE(win->form()->fromTime()->isEnabled());
    EXPECT_TRUE(win->form()->maxSpin()->isEnabled());

    // Raising min to 250, above max 100, drags max up to 250. Lowering max to 40, below min 250,
    // then drags min down to 40.
    win->form()->minSpin()->setValue(250);
    EXPECT_EQ(win->form()->maxSpin()->value(), 250) << "max follows a min raised above it";
    win->form()->maxSpin()->setValue(40);
    EXPECT_EQ(win->form()->minSpin()->value(), 40) << "min follows a max lowered below it";

    const QDate today = win->form()->toDate()->date();
    // To is set to 9:30 first, so that a From of 8:15 three days ahead overtakes it; To's date and
    // time then both jump to From's values.
    win->form()->toTime()->setTime(QTime(9, 30));
    win->form()->fromTime()->setTime(QTime(8, 15));
    win->form()->fromDate()->setDate(today.addDays(3));
    EXPECT_EQ(win->form()->toDate()->date(), today.addDays(3));
    EXPECT_EQ(win->form()->toTime()->time(), QTime(8, 15)) << "To takes From's date and time";
    // Moving To to two days before today pulls From back to that same date.
    win->form()->toDate()->setDate(today.addDays(-2));
    EXPECT_EQ(win->form()->fromDate()->date(), today.addDays(-2));

    // A search with the name still blank is refused with an error box rather than started.
    win->form()->searchButton()->click();
    EXPECT_EQ(errors, QStringList{"Can't search for blank filename."});
    win->form()->closeButton()->click();
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(form->centralWidget()->isEnabled());
}

TEST_F(SearchWindowRun, ResultsArriveSortAndOpenDownloadAndDelete) {
    // *.txt matches the extension regardless of case: e.TXT is among the five found, while b.log
    // and the .bin fillers are not.
    searchFor("*.txt");
    // The closing box may come just after the command has returned.
    ASSERT_TRUE(pumpUntil([&] { return !infos.isEmpty(); }));
    EXPECT_EQ(infos.last(), "Search completed!");
    EXPECT_EQ(win->results()->countLabel()->text(), "5 objects found");
    QStringList names = column(0);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "c.txt", "d.txt", "e.TXT", "top.txt"}));
    EXPECT_EQ(win->form()->searchButton()->text(), "Search");
    EXPECT_TRUE(win->form()->closeButton()->isEnabled());

    // Sizes are the files' own paths' lengths: c.txt and d.txt are equal and keep their order.
    QStringList byNameFirst = column(0);
    // The arrival order of the tie is read from the unsorted column and used as the expected order
    // after each size sort.
    const bool cBeforeD = byNameFirst.indexOf("c.txt") < byNameFirst.indexOf("d.txt");
    const QStringList equal =
        cBeforeD ? QStringList{"c.txt", "d.txt"} : QStringList{"d.txt", "c.txt"};
    // The first sort on Size runs 15, 15, 11, 10, 7 bytes; a second call on the same column
    // reverses it.
    win->results()->sortBy(SearchColumn::Size);
    EXPECT_EQ(column(0), QStringList({equal[0], equal[1], "e.TXT", "a.txt", "top.txt"}))
        << "descending first";
    win->results()->sortBy(SearchColumn::Size);
    EXPECT_EQ(column(0), QStringList({"top.txt", "a.txt", "e.TXT", equal[0], equal[1]}));
    win->results()->sortBy(SearchColumn::Path);
    // The first sort on Path puts /other/ at the top, the last of the four folders /, /docs/,
    // /docs/deep/ and /other/ in plain order.
    EXPECT_EQ(column(4).first(), "/other/");

    // Open: the file comes down and its program gets the copy.
    const fs::path seen = temp.dir() / "seen.txt";
    const fs::path program = temp.dir() / "bin" / "standin";
    writeFile(program, "#!/bin/sh\ncp \"$1\" " + seen.string() + "\n");
    ::chmod(program.c_str(), 0755);
    testsupport::textFilesOpenWith(program);
    select("c.txt");
    win->actions()->openSelected();
    // Up to twenty seconds, as the download and the program launch both come before the copy. The
    // non-zero size avoids reading seen.txt before cp has filled it.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(seen) && fs::file_size(seen) > 0; }, 20s));
    EXPECT_EQ(testsupport::readFile(seen), "docs/deep/c.txt");

    // Download: into the folder chosen, from wherever each result was found.
    const fs::path target = temp.dir() / "down";
    fs::create_directories(target);
    // The folder picker is replaced so no dialog opens; it always returns the target folder.
    win->setPickFolder([&](QWidget*) { return QString::fromStdString(target.string()); });
    win->results()->list()->clearSelection();
    // a.txt and e.TXT come from different folders, /docs/ and /other/, yet both must land directly
    // in the target.
    select("a.txt");
    for (int i = 0; i < win->results()->list()->topLevelItemCount(); ++i)
        if (win->results()->list()->topLevelItem(i)->text(0) == "e.TXT")
            win->results()->list()->topLevelItem(i)->setSelected(true);
    win->actions()->downloadSelected();
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->idle(); }));
    EXPECT_EQ(testsupport::readFile(target / "a.txt"), "docs/a.txt");
    EXPECT_EQ(testsupport::readFile(target / "e.TXT"), "other/e.TXT");

    // Delete: asked first, gone from the server and from the results.
    select("d.txt");
    // The delete goes through the yes-answering question box. It removes the file on the server
    // and its result row, and the session's own folder stays /.
    win->actions()->deleteSelected();
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->idle(); }));
    EXPECT_EQ(questions.last(), "Are you sure that you want to delete  'd.txt'?");
    EXPECT_FALSE(fs::exists(server->root().path() / "docs" / "deep" / "d.txt"));
    EXPECT_TRUE(fs::exists(server->root().path() / "docs" / "deep" / "c.txt"));
    EXPECT_FALSE(column(0).contains("d.txt"));
    EXPECT_EQ(form->engine()->currentPath(), "/") << "the session stays in its folder";

    // Send To offers the session's targets (none in this desktop).
    select("a.txt");
    // preparePopup sets the pop-up's items for the current selection. With no send-to targets, the
    // submenu still holds a single disabled item.
    win->actions()->preparePopup();
    EXPECT_TRUE(win->actions()->popup()->findChild<QAction*>("sendToMenu")->isVisible());
    ASSERT_NE(win->actions()->sendToMenu(), nullptr);
    EXPECT_EQ(win->actions()->sendToMenu()->actions().size(), 1);
    EXPECT_FALSE(win->actions()->sendToMenu()->actions().front()->isEnabled());

    // Copy puts the selected results on the clipboard, for a paste in a session window.
    win->actions()->popup()->findChild<QAction*>("copyAction")->trigger();
    // The clipboard data is the letter F, the path /docs/a.txt and a NUL: 1 + 11 + 1 = 13 bytes,
    // which is why the length is given explicitly.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("application/x-tandrel1.2-copy"),
              QByteArray("F/docs/a.txt\0", 13));
}

// The same fixture with a server that sends listings slowly, so a stop can land while a folder is
// still being listed.
class SlowSearchWindow : public SearchWindowRun {
protected:
    testsupport::PyFtpOptions serverOptions() const override {
        // The server pauses after every 200 bytes of a listing: other/ takes seconds.
        return {.slowDataBytesPerSec = 200};
    }
};

TEST_F(SlowSearchWindow, StopEndsTheSearchWhileAFolderIsListed) {
    form->parts().actions.search->trigger();
    win->form()->nameEdit()->setText("*");
    // Stop as soon as the first results are shown: the slow listings are still under way.
    bool stopped = false;
    // The stop is triggered from the results model's first rowsInserted, when the search is
    // certainly under way. The stopped flag keeps later rows from stopping again, and the checks
    // there prove the button reads Stop search and Close is disabled mid-search.
    QObject::connect(win->results()->list()->model(), &QAbstractItemModel::rowsInserted, win, [&] {
        if (stopped)
            return;
        stopped = true;
        EXPECT_EQ(win->form()->searchButton()->text(), "Stop search");
        EXPECT_FALSE(win->form()->closeButton()->isEnabled());
        // Clicking the search button while a search runs acts as the stop.
        win->searchButtonClick();
    });
    win->form()->searchButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !infos.isEmpty() && form->engine()->idle(); }));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(infos, QStringList{"Search cancelled"});
    // The fillers alone are forty entries, so a count starting with 4 and ten or more rows would
    // both mean other/ had been listed.
    EXPECT_FALSE(win->results()->countLabel()->text().startsWith("4")) << "other/ was never listed";
    EXPECT_LT(win->results()->list()->topLevelItemCount(), 10);
    EXPECT_EQ(win->form()->searchButton()->text(), "Search");
    EXPECT_TRUE(win->form()->closeButton()->isEnabled());
}

TEST_F(SearchWindowRun, RenameRefusesATakenNameAndGoesBack) {
    // A bare txt, with no wildcard, still finds a.txt, as the assertion on the current item below
    // shows.
    searchFor("txt");
    select("a.txt");
    ASSERT_NE(win->results()->list()->currentItem(), nullptr)
        << column(0).join(", ").toStdString() << "\n"
        << form->parts().messagePane->toPlainText().toStdString();
    // renameResult takes the row index and the new name. b.log already exists in a.txt's folder
    // docs/, so the rename is refused with the taken-name text and the row keeps its name.
    win->actions()->renameResult(
        win->results()->list()->indexOfTopLevelItem(win->results()->list()->currentItem()),
        "b.log");
    ASSERT_TRUE(pumpUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.last(),
              "Cannot rename b.log: A file with the name you specified already exists. Specify "
              "a different file name.");
    EXPECT_TRUE(fs::exists(server->root().path() / "docs" / "a.txt"));
    EXPECT_EQ(win->results()->list()->currentItem()->text(0), "a.txt");
    // The rename works in the result's folder, so the engine must come back to / afterwards, after
    // a refusal as after a success.
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->currentPath() == "/"; }))
        << "back to where the session was";
    win->actions()->renameResult(
        win->results()->list()->indexOfTopLevelItem(win->results()->list()->currentItem()),
        "z.txt");
    // z.txt is free in docs/, so this rename goes through on the server.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(server->root().path() / "docs" / "z.txt"); }));
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->currentPath() == "/"; }))
        << "back to where the session was";
}
