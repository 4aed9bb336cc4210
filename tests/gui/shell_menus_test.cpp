// The menus a session builds from the desktop (New from the user's templates, Send To from the
// suite's Send To folder) and the error report, driving a real server on 127.0.0.1. The
// desktop is a private one: templates, desktop and documents folders, the Send To folder
// seeded by the real tandrel-setup, and a stand-in xdg-email first on PATH.
#include "core/engine/SessionControl.h"
#include "core/tips/ErrorReportDialog.h"
#include "core/tips/TipWindow.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SearchWindow.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;

namespace {

// Collects the text of every action in the menu except separators, in menu order, so a whole menu
// can be compared with one expected list.
QStringList captions(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Looks the item up by name on the window and returns the menu it opens. The result is nullptr
// when the window has no item of that name.
QMenu* subMenu(SessionWindow& form, const char* name) {
    QAction* a = form.item(name);
    return a ? a->menu() : nullptr;
}

// Returns the first action whose text matches the caption exactly, separators included, or nullptr
// when none does.
QAction* itemCalled(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Reads every entry of the archive into a map from entry name to its full contents. An archive
// that can't be opened yields an empty map, so a missing report shows up as a failed size check.
std::map<std::string, std::string> zipEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // The string is sized from the uncompressed size the entry's stat gives, so that one read
        // fills the whole string.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        entries[st.name] = data;
    }
    zip_close(z);
    return entries;
}

// Each test gets its own temporary settings tree and home folders, a local FTP server holding a
// few files, and a session window that is logged in and shows the server's root. Message boxes are
// answered or recorded instead of shown.
class ShellMenusSession : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path t = temp.dir();
        // Names the templates, desktop and documents folders of the private desktop, all under the
        // temporary home.
        writeFile(t / "config" / "user-dirs.dirs",
                  "XDG_TEMPLATES_DIR=\"" + home("Templates") + "\"\n" + "XDG_DESKTOP_DIR=\"" +
                      home("Desktop") + "\"\n" + "XDG_DOCUMENTS_DIR=\"" + home("Documents") +
                      "\"\n");
        fs::create_directories(home("Desktop"));
        // Three templates. The New menus offer them by file name without extension, and a new item
        // must carry the template's bytes.
        writeFile(home("Templates") + "/Text Document.txt", "text template\n");
        writeFile(home("Templates") + "/Spreadsheet.csv", "a,b\n1,2\n");
        writeFile(home("Templates") + "/Script.sh", "#!/bin/sh\necho hi\n");
        // Not file types: a hidden file and a folder.
        writeFile(home("Templates") + "/.directory", "x");
        fs::create_directories(home("Templates") + "/More");
        // The stand-in mail program notes its arguments and keeps copies of the attachments;
        // with a file "fail" beside it, it fails as xdg-email does for a missing file.
        const fs::path bin = t / "bin";
        // The script writes into t/mail, or exits with status 2 before touching anything when
        // bin/fail exists. Otherwise it puts each argument on its own line of args and copies any
        // argument that names an existing file into the mail folder.
        writeFile(bin / "xdg-email", "#!/bin/sh\n"
                                     "out='" +
                                         (t / "mail").string() +
                                         "'\n"
                                         "[ -f '" +
                                         (bin / "fail").string() +
                                         "' ] && exit 2\n"
                                         "mkdir -p \"$out\"\n"
                                         "for a in \"$@\"; do echo \"$a\" >> \"$out/args\"; "
                                         "[ -f \"$a\" ] && cp \"$a\" \"$out/\"; done\n"
                                         "exit 0\n");
        // The script must be executable to be found through PATH in place of a system xdg-email.
        fs::permissions(bin / "xdg-email", fs::perms::owner_all);
        // The real installer makes the settings tree and seeds the Send To folder.
        std::string out;
        // The setup's output is folded into one stream, so a failing run shows it in the assertion
        // message.
        ASSERT_EQ(testsupport::runCommand(
                      testsupport::programPath("tandrel-setup") + " --no-desktop 2>&1", &out),
                  0)
            << out;
        platform::Registry reg(temp.file());
        reg.writeInt(kRootKey, "connection_timeout", 5);

        // docs/inner.txt serves the tree's folder send, while a.txt and b.txt serve the list's
        // file sends. Their contents are what the tests read back.
        const fs::path root = server.root().path();
        writeFile(root / "docs" / "inner.txt", "inner");
        writeFile(root / "a.txt", "alpha");
        writeFile(root / "b.txt", "bravo");

        // Every yes/no question is answered yes. Information and error texts are kept so a test
        // can count them, instead of a dialog waiting for a click.
        MessageBoxes boxes;
        boxes.askYesNo = [](QWidget*, const QString&) { return true; };
        boxes.inform = [this](QWidget*, const QString& text) { infos.push_back(text); };
        boxes.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
        form = testsupport::openSessionWindow(testsupport::savingLoginFor(server), exitCode, boxes);
        ASSERT_TRUE(testsupport::loggedInAndIdle(*form)) << server.log();
        // Waits until the root listing holds a.txt, so each test starts with the list filled.
        ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("a.txt") >= 0; }));
    }
    // Closes the session, passing the exit code the window was opened with.
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode); }
    std::string home(const std::string& sub) const { return (temp.dir() / "home" / sub).string(); }
    bool paneHas(const QString& text) const {
        return form->parts().messagePane->toPlainText().contains(text);
    }
    FileListView* list() const { return form->parts().fileList; }
    // Clears the selection, then adds each named row as a whole row in the details view. A name
    // missing from the list fails the test at once.
    void select(std::initializer_list<const char*> names) {
        list()->selectOnly(-1);
        QTreeView* view = list()->detailsView();
        for (const char* name : names) {
            const int row = list()->model()->rowOfName(name);
            ASSERT_GE(row, 0) << name;
            view->selectionModel()->select(list()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Ends the in-place rename a new item starts, keeping the name.
    void leaveRename() {
        // Escape goes to the focused line editor only, and only when the focus is on one. The wait
        // is capped at two seconds, and its outcome is not checked.
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QTest::keyClick(editor, Qt::Key_Escape);
        pumpUntil([&] { return !list()->isEditing(); }, 2s);
    }
    // Reads the file straight from the server's folder on disk, so the check sees what the upload
    // wrote rather than what the list shows.
    std::string onServer(const std::string& name) const {
        return readFile(server.root().path() / name);
    }

    // Declared first because the environment members below build their values from its folder, and
    // members are set up in declaration order.
    testsupport::TempRegistry temp;
    // Points XDG_DATA_DIRS at a folder that nothing here creates.
    ScopedEnv dataDirs{"XDG_DATA_DIRS", (temp.dir() / "no-data-dirs").string()};
    ScopedEnv path{"PATH", (temp.dir() / "bin").string() + ":" + std::getenv("PATH")};
    testsupport::PyFtpServer server;
    std::unique_ptr<SessionWindow> form;
    // Stays empty until the session has ended; the Send To test waits on it after quitting.
    std::optional<int> exitCode;
    QStringList infos, errors;
};

} // namespace

// The menus are complete once the third template's action exists; reading the captions earlier
// could catch a menu still being filled.
TEST_F(ShellMenusSession, NewOffersEachTemplateAndMakesItOnTheServerUnderAFreeName) {
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed.") && form->item("NewType2"); }));
    // Folder leads, then the templates by file name without extension, in name order: Script,
    // Spreadsheet, Text Document.
    const QStringList want{"Folder", "Script", "Spreadsheet", "Text Document"};
    EXPECT_EQ(captions(subMenu(*form, "newMenu")), want);
    EXPECT_EQ(captions(subMenu(*form, "listNewMenu")), want);
    // There are only three templates, numbered from 0, so a fourth action would mean the hidden
    // .directory file or the More folder was taken as one.
    EXPECT_EQ(form->item("NewType3"), nullptr) << "hidden files and folders are no templates";

    // Each name carries %1 for the suffix: round one gives "New Script.sh", and round two, with
    // that name taken, gives "New Script (2).sh".
    const std::pair<const char*, std::string> made[] = {
        {"New Script%1.sh", "#!/bin/sh\necho hi\n"},
        {"New Spreadsheet%1.csv", "a,b\n1,2\n"},
        {"New Text Document%1.txt", "text template\n"},
    };
    // Two rounds of the same three templates: the second finds each first name already in use on
    // the server and must pick the next free one.
    for (const QString suffix : {"", " (2)"}) {
        for (int i = 0; i < 3; ++i) {
            const std::string name = QString(made[i].first).arg(suffix).toStdString();
            // NewType0 to NewType2 are expected to follow the sorted order above, so action i
            // makes the file of made[i].
            subMenu(*form, "listNewMenu")
                ->findChild<QAction*>(QString("NewType%1").arg(i))
                ->trigger();
            // The file read straight from the server's folder must hold the template's bytes
            // unchanged.
            EXPECT_EQ(onServer(name), made[i].second) << name;
            EXPECT_GE(list()->model()->rowOfName(name), 0) << name;
            // The fresh item starts an in-place rename, which has to be ended before the next
            // trigger so the next new item can start its own.
            EXPECT_TRUE(list()->isEditing()) << "the new name opens for editing: " << name;
            leaveRename();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The copies made for the uploads are gone.
    const fs::path work = temp.dir() / "cache" / "Vorsen" / "Tandrel" / "1.2" / "temp";
    // Nothing whose name starts with "new" may be left in the work folder once the uploads are
    // done.
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_FALSE(e.path().filename().string().starts_with("new")) << e.path();
}

TEST_F(ShellMenusSession, SendToDownloadsToFoldersAndMailsAttachments) {
    // Desktop and Documents come from the Send To folder the setup seeded; Mail Recipient follows
    // them.
    const QStringList want{"Desktop", "Documents", "Mail Recipient"};
    // The list, the main menu, the tree and the search window all offer the same three entries.
    for (const char* menu : {"listSendToMenu", "sendToMenu", "treeSendToMenu"})
        EXPECT_EQ(captions(subMenu(*form, menu)), want) << menu;
    EXPECT_EQ(captions(form->parts().searchWindow->actions()->sendToMenu()), want);

    select({"a.txt", "b.txt"});
    QMenu* file = subMenu(*form, "sendToMenu");
    // The files are read right after the trigger with no pumping, so the download must be complete
    // by the time trigger returns.
    itemCalled(file, "Desktop")->trigger();
    EXPECT_EQ(readFile(home("Desktop") + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(home("Desktop") + "/b.txt"), "bravo");
    // Both files are still selected; only b.txt is read back from Documents.
    itemCalled(file, "Documents")->trigger();
    EXPECT_EQ(readFile(home("Documents") + "/b.txt"), "bravo");

    itemCalled(file, "Mail Recipient")->trigger();
    const fs::path mail = temp.dir() / "mail";
    // The mail program runs without holding up the window, so the test pumps for up to ten seconds
    // until both copies have arrived.
    ASSERT_TRUE(
        pumpUntil([&] { return fs::exists(mail / "a.txt") && fs::exists(mail / "b.txt"); }, 10s));
    const QStringList args = QString::fromStdString(readFile(mail / "args")).split('\n');
    // Two attachments give four lines, "--attach", path, "--attach", path, and the trailing
    // newline adds an empty fifth item when the text is split.
    ASSERT_EQ(args.size(), 5) << args.join('|').toStdString();
    EXPECT_EQ(args[0], "--attach");
    EXPECT_EQ(args[2], "--attach");
    // In the list's order, whichever that is.
    QStringList names{QFileInfo(args[1]).fileName(), QFileInfo(args[3]).fileName()};
    names.sort();
    EXPECT_EQ(names, QStringList({"a.txt", "b.txt"})) << args.join("|").toStdString();
    EXPECT_EQ(readFile(mail / "a.txt"), "alpha");
    // A private folder under the work root, kept for the mail program until the session ends.
    const fs::path folder = fs::path(args[1].toStdString()).parent_path();
    // The folder lies under the temporary cache, and only its owner may read, write or enter it
    // (mode 0700).
    EXPECT_TRUE(folder.string().starts_with((temp.dir() / "cache").string())) << folder;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The attachment is still in place after the mail program returned, since the folder is kept
    // until the session ends.
    EXPECT_TRUE(fs::exists(folder / "a.txt"));

    // A failing mail program is reported, in the pane and the trace.
    writeFile(temp.dir() / "bin" / "fail", "");
    itemCalled(file, "Mail Recipient")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return paneHas("could not be handed to the mail program"); }));
    bool traced = false;
    // Scans every trace line for the error the session records for that exit status.
    for (const std::string& line : Trace::instance().debugLines())
        traced = traced || line.ends_with("MAPI Error: MAPI_E_ATTACHMENT_NOT_FOUND(11)");
    EXPECT_TRUE(traced);

    // The tree sends whole folders: not as mail.
    form->parts().actions.folders->setChecked(true);
    FolderTree* tree = form->parts().folderTree;
    ASSERT_TRUE(pumpUntil([&] { return tree->nodeFor("/docs/") != nullptr; }));
    tree->setCurrentItem(tree->nodeFor("/docs/"));
    itemCalled(subMenu(*form, "treeSendToMenu"), "Mail Recipient")->trigger();
    // Exactly one error box so far: the failed mail above went only to the pane and the trace, so
    // this one is the folder refusal.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Sending a folder as attachment is not possible, only files.");
    itemCalled(subMenu(*form, "treeSendToMenu"), "Desktop")->trigger();
    // The tree's Desktop send copies the whole folder, its inner file included.
    EXPECT_EQ(readFile(home("Desktop") + "/docs/inner.txt"), "inner");

    // The session's end takes the attachments' folder with it.
    form->engine()->quit();
    // Quitting ends the session; the exit code arrives within fifteen seconds, and by then the
    // attachments' folder is gone.
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ShellMenusSession, ErrorReportHoldsDescriptionAndTraceButNoPassword) {
    // Should the password ever reach the trace, the report still must not carry it.
    debugTrace("server greeting repeated the password secret back");
    debugTrace("stored value " + scrambleText("secret"));
    debugTrace("typed command: PASS secret");

    ErrorReportDialog* report = form->parts().errorReportForm;
    // The description box opens holding the stock opening line, followed by blank lines for the
    // user's text.
    EXPECT_TRUE(report->memo()->toPlainText().startsWith("I have the following problem:\n\n\n"));
    const std::string archive = (temp.dir() / "report.zip").string();
    // Cancelling the save dialog writes nothing and leaves the window open.
    report->setChooseFile([](QWidget*) { return QString(); });
    report->show();
    report->saveReport();
    EXPECT_TRUE(report->isVisible());
    EXPECT_FALSE(fs::exists(archive));

    report->setChooseFile([&](QWidget*) { return QString::fromStdString(archive); });
    report->memo()->setPlainText("Listing hangs after CWD.\nSecond line.");
    report->show();
    report->saveReport();
    // A saved report hides the window and raises no error box.
    EXPECT_FALSE(report->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const auto entries = zipEntries(archive);
    // The archive holds exactly two entries: the description as typed, and the trace as debug.log.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("description.txt"), "Listing hangs after CWD.\nSecond line.");
    const std::string& log = entries.at("debug.log");
    EXPECT_NE(log.find("Tandrel initialization started!!!"), std::string::npos);
    // The login's own PASS command appears masked, and the start-up and menu-loader lines are
    // present, so the trace went in whole.
    EXPECT_NE(log.find("csockSendCommand: PASS <MASKED PASSWORD>"), std::string::npos);
    EXPECT_NE(log.find("Menuloader thread started!"), std::string::npos);
    // The plain password inside a sentence is masked in place, and the rest of the line stays.
    EXPECT_NE(log.find("server greeting repeated the password ******* back"), std::string::npos);
    // Neither the plain nor the scrambled password appears anywhere in the log.
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_EQ(log.find(scrambleText("secret")), std::string::npos);

    // An archive that can't be written: said so, the window stays, nothing is left behind.
    report->setChooseFile([&](QWidget*) {
        return QString::fromStdString((temp.dir() / "missing" / "r.zip").string());
    });
    report->show();
    report->saveReport();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The error report could not be saved:"));
    EXPECT_TRUE(report->isVisible());
    const fs::path work = temp.dir() / "cache" / "Vorsen" / "Tandrel" / "1.2" / "temp";
    // No leftover whose name starts with "report" may stay in the work folder after the failed
    // save.
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_FALSE(e.path().filename().string().starts_with("report")) << e.path();
    report->hide();
}

TEST_F(ShellMenusSession, TheSessionStartShowsTheNextTip) {
    // tandrel-setup switched tips on; the session's start showed the first tip and stored it.
    TipWindow* tip = form->parts().tipWindow;
    // The first tip is shown and its text carries its number. The same number is stored as
    // currentTip under the root key.
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->shownTip(), 1);
    EXPECT_TRUE(tip->memo()->toPlainText().startsWith("Tip #1: "));
    EXPECT_EQ(platform::Registry(temp.file()).readInt(kRootKey, "currentTip"), 1);
}
