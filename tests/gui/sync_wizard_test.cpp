// The synchronisation wizard in a real session window against a real server: the steps in
// order with their texts, the choices of step 3's pop-up menu, a row left out, the results,
// and the local folder remembered for the host.
#include "core/dialogs/SyncChoiceStep.h"
#include "core/dialogs/SyncCompareStep.h"
#include "core/dialogs/SyncFolderStep.h"
#include "core/dialogs/SyncResultStep.h"
#include "core/dialogs/SyncUpdateStep.h"
#include "core/engine/SessionControl.h"
#include "core/window/SessionWindow.h"
#include "core/window/SyncWizard.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Builds a one-row selection for the choice table: the row is named "f", carries the given action,
// and exists on both sides unless `remote` or `local` says otherwise.
SyncItem item(SyncAction action, bool remote = true, bool local = true) {
    SyncItem i;
    i.name = "f";
    i.action = action;
    i.remoteExists = remote;
    i.localExists = local;
    return i;
}

// Each case pairs a selection with the expected flags in the order useRemote, useLocal, dontSync.
// The menu offers only what the rows are not already doing: a Download row gets {false, true,
// true}. A file on one side only can just be left out. Two rows open all three choices, even when
// both are Download.
TEST(SyncChoices, ThePopupOffersWhatTheSelectedRowsLack) {
    using A = SyncAction;
    struct Case {
        const char* what;
        std::vector<SyncItem> selected;
        SyncChoices want;
    } cases[] = {
        {"nothing selected", {}, {false, false, false}},
        {"one remote row", {item(A::Download)}, {false, true, true}},
        {"one local row", {item(A::Upload)}, {true, false, true}},
        {"one row left out", {item(A::None)}, {true, true, false}},
        {"a file only on the server", {item(A::Download, true, false)}, {false, false, true}},
        {"a file only here", {item(A::Upload, false, true)}, {false, false, true}},
        {"several rows", {item(A::Download), item(A::Download)}, {true, true, true}},
    };
    // The three flags are checked separately, each tagged with the case's text, so a failure names
    // both the case and the flag.
    for (const Case& c : cases) {
        const SyncChoices got = syncChoicesFor(c.selected);
        EXPECT_EQ(got.useRemote, c.want.useRemote) << c.what;
        EXPECT_EQ(got.useLocal, c.want.useLocal) << c.what;
        EXPECT_EQ(got.dontSync, c.want.dontSync) << c.what;
    }
}

// Keeps the menu's order, so comparing against a list also checks the order of the entries.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

// Every file below `root`, hidden ones too, by relative path in order.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), root).string());
    // Sorting makes the comparison independent of the order in which the directory iterator visits
    // entries.
    std::sort(files.begin(), files.end());
    return files;
}

// Rows are looked up by their first column, so the test does not depend on how the wizard sorts
// the list; -1 means no row has that name.
int rowNamed(QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return i;
    return -1;
}

TEST(SyncWizard, TheStepsCompareTransferAndReport) {
    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    const fs::path root = server.root().path();
    // Two server files: one only there, and one in a subfolder that also exists locally.
    writeFile(root / "a.txt", "remote a\n");
    writeFile(root / "d/b.txt", "remote b, newer\n");
    testsupport::TempDir local;
    // Files only here, as a home folder holds them: never proposed, never uploaded.
    writeFile(local.path() / "mine.txt", "only here\n");
    writeFile(local.path() / ".ssh/id_ed25519", "private key\n");
    writeFile(local.path() / "d/mine_too.txt", "only here as well\n");
    writeFile(local.path() / "d/b.txt", "old b\n");
    // The local copy of d/b.txt is made an hour older than the server's, so the comparison
    // proposes taking the remote file for it.
    fs::last_write_time(local.path() / "d/b.txt",
                        fs::last_write_time(root / "d/b.txt") - std::chrono::hours(1));
    temp.seed();

    // On failure the server log is printed, since a login that never settles says little by
    // itself.
    testsupport::LoggedInSession session(server);
    ASSERT_TRUE(session.settled()) << server.log();
    SessionWindow* form = session.form.get();

    SyncWizard* wizard = form->parts().syncWizard;
    // Triggering the session's sync action opens step 1.
    form->parts().actions.sync->trigger();
    SyncFolderStep* s1 = wizard->step1();
    ASSERT_TRUE(s1->isVisible());
    EXPECT_EQ(s1->windowTitle(), "Syncronization Step 1 of 5");
    EXPECT_EQ(s1->heading()->text(), "Syncronization Step 1 of 5");
    EXPECT_EQ(s1->subheading()->text(), "Local paths");
    // Nothing remembered yet: the home folder.
    EXPECT_EQ(s1->folderEdit()->text(), QDir::homePath() + "/");
    EXPECT_TRUE(s1->nextButton()->isEnabled());
    EXPECT_FALSE(s1->backButton()->isEnabled());
    EXPECT_FALSE(s1->startButton()->isEnabled());
    // The folder is given without a trailing slash; the remembered value below has one appended.
    s1->setFolder(QString::fromStdString(local.str()));

    // Nothing selected in the list: the whole folder.
    s1->nextButton()->click();
    SyncChoiceStep* s3 = wizard->step3();
    // The comparison walks both trees: slow under the thread checker.
    ASSERT_TRUE(pumpUntil([&] { return s3->isVisible(); }, 60s));
    EXPECT_FALSE(s1->isVisible());
    EXPECT_FALSE(wizard->step2()->isVisible());
    // By the time step 3 shows, the folder is already stored for this host, with a trailing slash.
    EXPECT_EQ(readLastSyncFolder(server.host()), local.str() + "/");
    EXPECT_EQ(wizard->step2()->subheading()->text(), "Directory comparsion");
    QTreeWidget* list = s3->listView();
    // Two rows: a.txt is only on the server and b.txt is older here. None of the three local-only
    // files is listed.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const int a = rowNamed(list, "a.txt"), b = rowNamed(list, "b.txt");
    ASSERT_TRUE(a >= 0 && b >= 0);
    EXPECT_EQ(list->topLevelItem(a)->text(1), "Remote");
    EXPECT_EQ(list->topLevelItem(b)->text(1), "Remote");
    // The third column holds the remote directory, with a slash on both sides.
    EXPECT_EQ(list->topLevelItem(b)->text(2), "/d/");

    list->topLevelItem(a)->setSelected(true);
    // a.txt exists only on the server, so leaving it out is the only choice, as in the "a file
    // only on the server" case above.
    EXPECT_EQ(menuTexts(s3->popupMenu()), QStringList{"Don't syncronize"});
    list->clearSelection();
    list->topLevelItem(b)->setSelected(true);
    // b.txt exists on both sides and already uses the remote copy, so only the local copy and
    // leaving it out are offered.
    EXPECT_EQ(menuTexts(s3->popupMenu()), (QStringList{"Use Local file", "Don't syncronize"}));
    // The last entry is "Don't syncronize". After it, the row shows None and the menu offers both
    // copies instead.
    s3->popupMenu()->actions().last()->trigger();
    EXPECT_EQ(list->topLevelItem(b)->text(1), "None");
    EXPECT_EQ(menuTexts(s3->popupMenu()), (QStringList{"Use Remote file", "Use Local file"}));

    // Start skips step 4's waiting; it must be hidden again by the time step 5 shows.
    s3->startButton()->click();
    SyncResultStep* s5 = wizard->step5();
    ASSERT_TRUE(pumpUntil([&] { return s5->isVisible(); }));
    EXPECT_FALSE(wizard->step4()->isVisible());
    QTreeWidget* results = s5->listView();
    ASSERT_EQ(results->topLevelItemCount(), 2);
    // The results reuse the indices found in step 3, so this relies on the results keeping the
    // same row order.
    EXPECT_EQ(results->topLevelItem(a)->text(1), "Remote");
    EXPECT_EQ(results->topLevelItem(a)->text(2), "Sucess");
    EXPECT_EQ(results->topLevelItem(b)->text(1), "None");
    EXPECT_EQ(results->topLevelItem(b)->text(2), "Skipped.");
    EXPECT_EQ(s5->closeButton()->text(), "Close");
    // a.txt was downloaded, while the skipped b.txt keeps its older local content.
    EXPECT_EQ(readFile(local.path() / "a.txt"), "remote a\n");
    EXPECT_EQ(readFile(local.path() / "d/b.txt"), "old b\n");
    // The server holds what it held before and nothing of what is only here.
    EXPECT_EQ(filesBelow(root), (std::vector<std::string>{"a.txt", "d/b.txt"}));

    s5->closeButton()->click();
    // Close ends the wizard, not only the last window.
    EXPECT_FALSE(wizard->active());
    EXPECT_FALSE(s5->isVisible());

    // The next time starts from the folder used last.
    form->parts().actions.sync->trigger();
    // Reopening starts from the stored folder, trailing slash included, rather than from the home
    // folder.
    EXPECT_EQ(s1->folderEdit()->text(), QString::fromStdString(local.str() + "/"));
    s1->cancelButton()->click();
    EXPECT_FALSE(s1->isVisible());
}

} // namespace
