// The session window's command surface: which menu items show and work in which state, the
// rename and delete texts, and the keys of the list driving a real server on 127.0.0.1.
#include "core/dialogs/FilePropertiesWindow.h"
#include "core/engine/HiddenItems.h"
#include "core/engine/SessionControl.h"
#include "core/window/CommandRules.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MenuRules.h"
#include "core/window/MessagePane.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SessionMenus.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;

namespace {

// Names the four menu-state functions so each row of the case table can pick one.
enum class Menu { File, ListPopup, Edit, Session };

// Dispatches to the chosen menu's state function. The empty state after the switch has no items,
// which the test reads as every item hidden.
MenuState stateOf(Menu m, const MenuFacts& f) {
    switch (m) {
    case Menu::File:
        return fileMenuState(f);
    case Menu::ListPopup:
        return listPopupState(f);
    case Menu::Edit:
        return editMenuState(f);
    case Menu::Session:
        return sessionMenusState(f);
    }
    return {};
}

// L: logged in, T: the tree has the focus, S: rows selected, dir: the one row is a folder.
MenuFacts facts(bool L, bool T, int S, bool dir = false) {
    // treeNodeSelected is always set, so cases with the tree focused always have a node to act on.
    MenuFacts f;
    f.connected = L;
    f.treeFocus = T;
    f.selected = S;
    f.oneFolder = dir;
    f.treeNodeSelected = true;
    return f;
}

// Compared against any item that is missing from a menu state or present but not visible, whatever
// its other flags.
constexpr ItemState hidden{false, false, false};
constexpr ItemState on{true, true, false};
constexpr ItemState off{true, false, false};
constexpr ItemState onDefault{true, true, true};

} // namespace

TEST(MenuRules, ItemsFollowLoginFocusAndSelection) {
    // Focus in the address box with text selected; only the Edit rows use it, where cut works but
    // paste and select all do not.
    MenuFacts address = facts(true, false, 0);
    address.addressFocus = true;
    address.addressHasSelection = true;
    MenuFacts pasteable = facts(true, false, 0);
    pasteable.pasteAvailable = true;
    // Each case names a menu, the facts, an item's object name and the state expected for it.
    struct Case {
        Menu menu;
        MenuFacts f;
        const char* item;
        ItemState want;
    } cases[] = {
        // File menu.
        {Menu::File, facts(true, false, 0), "deleteAction", hidden},
        {Menu::File, facts(true, false, 0), "propertiesAction", off},
        {Menu::File, facts(true, false, 0), "renameAction", off},
        {Menu::File, facts(true, false, 0), "downloadAction", hidden},
        {Menu::File, facts(true, false, 0), "customCommandAction", on},
        {Menu::File, facts(false, false, 0), "customCommandAction", off},
        {Menu::File, facts(false, false, 0), "getFileAction", off},
        {Menu::File, facts(false, false, 0), "closeAction", on},
        {Menu::File, facts(true, false, 1, true), "openAction", onDefault},
        {Menu::File, facts(true, false, 1, true), "searchAction", on},
        {Menu::File, facts(true, false, 1, true), "viewAction", hidden},
        {Menu::File, facts(true, false, 1), "viewAction", onDefault},
        {Menu::File, facts(true, false, 1), "runOnServerAction", on},
        {Menu::File, facts(true, false, 1), "openAction", hidden},
        {Menu::File, facts(true, false, 1), "searchAction", hidden},
        {Menu::File, facts(false, false, 1), "deleteAction", off},
        {Menu::File, facts(true, false, 3), "renameAction", hidden},
        {Menu::File, facts(true, false, 3), "propertiesAction", on},
        {Menu::File, facts(true, false, 3), "synchronizeAction", on},
        {Menu::File, facts(true, true, 0), "searchAction", on},
        {Menu::File, facts(true, true, 0), "deleteAction", on},
        {Menu::File, facts(true, true, 0), "renameAction", on},
        {Menu::File, facts(true, true, 0), "downloadAction", on},
        {Menu::File, facts(true, true, 1), "viewAction", hidden},
        // The list's pop-up.
        {Menu::ListPopup, facts(true, false, 0), "listRefreshAction", on},
        {Menu::ListPopup, facts(false, false, 0), "listRefreshAction", on},
        {Menu::ListPopup, facts(false, false, 0), "listArrangeMenu", on},
        {Menu::ListPopup, facts(true, false, 0), "listPasteAction", off},
        {Menu::ListPopup, pasteable, "listPasteAction", on},
        {Menu::ListPopup, facts(true, false, 0), "listNewMenu", on},
        {Menu::ListPopup, facts(true, false, 0), "listDeleteAction", hidden},
        {Menu::ListPopup, facts(false, false, 0), "listCopyUrlAction", on},
        {Menu::ListPopup, facts(true, false, 1, true), "listOpenAction", onDefault},
        {Menu::ListPopup, facts(true, false, 1, true), "listViewAction", hidden},
        {Menu::ListPopup, facts(true, false, 1), "listViewAction", onDefault},
        {Menu::ListPopup, facts(true, false, 1), "listRefreshAction", hidden},
        {Menu::ListPopup, facts(true, false, 2), "listRenameAction", hidden},
        {Menu::ListPopup, facts(true, false, 2), "listCutAction", on},
        {Menu::ListPopup, facts(true, false, 2), "listPasteAction", hidden},
        {Menu::ListPopup, facts(false, false, 2), "listDeleteAction", off},
        {Menu::ListPopup, facts(true, false, 1), "listOpenWithAction", hidden},
        // Edit.
        {Menu::Edit, address, "cutAction", on},
        {Menu::Edit, address, "pasteAction", off},
        {Menu::Edit, address, "selectAllAction", off},
        {Menu::Edit, facts(true, true, 0), "copyAction", on},
        {Menu::Edit, facts(true, true, 0), "pasteAction", hidden},
        {Menu::Edit, facts(true, true, 0), "invertSelectionAction", off},
        {Menu::Edit, facts(true, false, 0), "cutAction", off},
        {Menu::Edit, facts(true, false, 0), "selectAllAction", on},
        {Menu::Edit, facts(true, false, 2), "copyAction", on},
        {Menu::Edit, facts(false, false, 2), "copyAction", off},
        // View, Tools, Help.
        {Menu::Session, facts(true, false, 0), "disconnectAction", on},
        {Menu::Session, facts(true, false, 0), "connectAction", hidden},
        {Menu::Session, facts(false, false, 0), "connectAction", on},
        {Menu::Session, facts(false, false, 0), "serverHelpAction", off},
        {Menu::Session, facts(false, false, 0), "refreshAction", off},
    };
    // A missing or invisible item counts as hidden, so one constant covers both. The message
    // prints the facts, so a failing row can be found among many.
    for (const Case& c : cases) {
        const MenuState state = stateOf(c.menu, c.f);
        const auto it = state.find(c.item);
        const ItemState got = it == state.end() || !it->second.visible ? hidden : it->second;
        EXPECT_EQ(got, c.want) << c.item << " L=" << c.f.connected << " T=" << c.f.treeFocus
                               << " S=" << c.f.selected << " dir=" << c.f.oneFolder
                               << " got visible=" << got.visible << " enabled=" << got.enabled
                               << " default=" << got.isDefault;
    }
}

TEST(CommandRules, RenameAndDeleteTexts) {
    // Each of the nine characters in the refusal text is rejected when it sits inside a name.
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_TRUE(containsForbiddenCharacter(bad)) << bad;
    // Spaces and parentheses are allowed.
    EXPECT_FALSE(containsForbiddenCharacter("report (2).txt"));
    EXPECT_EQ(std::string(kForbiddenCharactersText),
              "A filename cannot contain any of the following characters:\n"
              "\\ / : * ? \" < > |");

    const std::string taken = "Cannot rename a.txt: A file with the name you specified already "
                              "exists. Specify a different file name.";
    // renameRefusal has three outcomes: a refusal text that names the new name, an empty string
    // for a blank name that is dropped without a box, and nullopt when the rename may go ahead.
    EXPECT_EQ(renameRefusal("a.txt", "a.txt", 1), taken) << "the own name is taken too";
    EXPECT_EQ(renameRefusal("b.txt", "a.txt", 1), taken);
    EXPECT_EQ(renameRefusal("b.txt", "   ", 0), std::string()) << "blank: silently kept";
    EXPECT_EQ(renameRefusal("b.txt", "c.txt", 0), std::nullopt);

    // One item is named in quotes; more than one is counted instead.
    EXPECT_EQ(deleteQuestion(1, "a.txt"), "Are you sure that you want to delete  'a.txt'?");
    EXPECT_EQ(deleteQuestion(3, "a.txt"), "Are you sure that you want to delete these 3 items?");

    // The base name is returned when free, otherwise the first free number from (2) up. With New
    // Folder and New Folder (2) taken, the result is New Folder (3).
    EXPECT_EQ(uniqueName("New Folder", "", {"x"}), "New Folder");
    EXPECT_EQ(uniqueName("New Folder", "", {"New Folder", "New Folder (2)"}), "New Folder (3)");
}

namespace {

// The server root holds folder docs with one file and three text files whose contents are their
// names. The question box answers with answerYes, so a test can decline a delete.
class CommandSession : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed({{"connection_timeout", 5}});
        const fs::path root = server.root().path();
        testsupport::writeFile(root / "docs" / "inner.txt", "inner");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            testsupport::writeFile(root / name, name);

        MessageBoxes boxes;
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answerYes;
        };
        boxes.inform = [this](QWidget*, const QString& text) { infos.push_back(text); };
        boxes.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
        form = testsupport::openSessionWindow(testsupport::savingLoginFor(server), exitCode, boxes);
        // Tests start only after login, an idle engine and a row for a.txt, that is, once the root
        // listing is in the model.
        ASSERT_TRUE(testsupport::loggedInAndIdle(*form)) << server.log();
        ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("a.txt") >= 0; }));
    }
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode); }
    // Counts pane lines equal to line as a whole, so a test can check that a command was never
    // sent or a message was shown exactly once.
    int paneCount(const QString& line) const {
        return static_cast<int>(form->parts().messagePane->toPlainText().split('\n').count(line));
    }
    FileListView* list() const { return form->parts().fileList; }
    QTreeView* view() const { return list()->detailsView(); }
    void select(std::initializer_list<const char*> names) {
        // selectOnly(-1) clears the selection first. Rows are then added with Select|Rows, so
        // earlier names stay selected and several can be chosen.
        list()->selectOnly(-1);
        for (const char* name : names) {
            const int row = list()->model()->rowOfName(name);
            ASSERT_GE(row, 0) << name;
            view()->selectionModel()->select(list()->model()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
        }
    }
    // Keys go to the details view, where the list's key handling runs.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view(), static_cast<Qt::Key>(k), mods);
    }
    // Starts the in-place edit with F2 and confirms `name` with Enter.
    void renameTo(const char* from, const QString& name) {
        select({from});
        key(Qt::Key_F2);
        // The editor is the index widget of the edited row; it is null if F2 started no edit.
        auto* editor = qobject_cast<QLineEdit*>(
            view()->indexWidget(list()->model()->index(list()->model()->rowOfName(from), 0)));
        ASSERT_NE(editor, nullptr) << "F2 opens the name for editing";
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    std::string path() const { return form->engine()->currentPath(); }
    // Looks at the server's root folder on disk, not at the listing.
    bool onServer(const char* name) const { return fs::exists(server.root().path() / name); }

    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    bool answerYes = true;
    QStringList questions, infos, errors;
};

} // namespace

TEST_F(CommandSession, KeysOpenGoBackRenameDeleteAndRefresh) {
    select({"docs"});
    // Return on a folder opens it and Backspace goes back up. The path is checked without pumping,
    // so each key is expected to have finished its change on return.
    key(Qt::Key_Return);
    EXPECT_EQ(path(), "/docs/");
    key(Qt::Key_Backspace);
    EXPECT_EQ(path(), "/");

    renameTo("a.txt", "renamed.txt");
    ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("renamed.txt") >= 0; }))
        << form->parts().messagePane->toPlainText().toStdString();
    EXPECT_TRUE(onServer("renamed.txt"));
    EXPECT_FALSE(onServer("a.txt"));

    select({"renamed.txt"});
    // Delete asks first; answered yes, the file is already gone from the server when the key
    // returns.
    key(Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Are you sure that you want to delete  'renamed.txt'?");
    EXPECT_FALSE(onServer("renamed.txt"));

    // A file written behind the session's back appears only after F5 reloads the listing.
    testsupport::writeFile(server.root().path() / "new.txt", "new");
    key(Qt::Key_F5);
    EXPECT_GE(list()->model()->rowOfName("new.txt"), 0);

    // Alt+Enter: the properties of the selection, here one file, answered with Cancel.
    select({"b.txt"});
    FilePropertiesWindow* props = form->parts().propertiesWindows->singleForm();
    // The cancel click is scheduled before the key so it can run while Alt+Enter is still being
    // handled; it waits up to five seconds for the window to show.
    QTimer::singleShot(0, form.get(), [&] {
        pumpUntil([&] { return props->isVisible(); }, 5s);
        props->cancelButton()->click();
    });
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(props->windowTitle(), "b.txt Properties");
    EXPECT_FALSE(props->isVisible());

    // With answerYes false, the question is still asked and counts three items, but nothing is
    // deleted and no error follows.
    answerYes = false;
    select({"b.txt", "c.txt", "new.txt"});
    key(Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], "Are you sure that you want to delete these 3 items?");
    EXPECT_TRUE(onServer("b.txt") && onServer("c.txt") && onServer("new.txt"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CommandSession, RefusedRenamesTellWhyAndSendNothing) {
    const QString taken = "Cannot rename %1: A file with the name you specified already exists. "
                          "Specify a different file name.";
    // A forbidden character, the file's own name and another existing name must each bring exactly
    // one error box with its text.
    const std::pair<QString, QString> cases[] = {
        {"b:c.txt", QString::fromLatin1(kForbiddenCharactersText)},
        {"b.txt", taken.arg("b.txt")},
        {"c.txt", taken.arg("c.txt")},
    };
    for (const auto& [name, text] : cases) {
        errors.clear();
        renameTo("b.txt", name);
        // Waits up to two seconds for the error; the size assertion after it catches both none and
        // more than one.
        pumpUntil([&] { return !errors.isEmpty(); }, 2s);
        ASSERT_EQ(errors.size(), 1) << name.toStdString();
        EXPECT_EQ(errors[0], text);
    }
    // No RNFR line in the pane shows that none of the refused renames reached the server.
    EXPECT_EQ(paneCount("RNFR b.txt"), 0);
    EXPECT_TRUE(onServer("b.txt") && onServer("c.txt"));
}

// An entry the user hid is still on the server: renaming another file onto its name would
// replace it there without a word.
TEST_F(CommandSession, AHiddenEntrysNameIsTakenToo) {
    HiddenItems hidden;
    // c.txt in / goes on the hidden list, the way the Hide command would leave it.
    hidden.setLists({{"c.txt", "/"}}, {});
    form->engine()->setHiddenItems(hidden); // as the "Hide" command leaves them
    key(Qt::Key_F5);
    // After F5 the hidden file has no row, while b.txt still has one.
    ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("c.txt") < 0; }));
    ASSERT_GE(list()->model()->rowOfName("b.txt"), 0);

    // Renaming onto the hidden name is refused like renaming onto a shown one, and the server's
    // c.txt keeps its content.
    renameTo("b.txt", "c.txt");
    pumpUntil([&] { return !errors.isEmpty(); }, 2s);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Cannot rename c.txt: A file with the name you specified already exists. "
                         "Specify a different file name.");
    EXPECT_EQ(paneCount("RNFR b.txt"), 0);
    EXPECT_EQ(testsupport::readFile(server.root().path() / "c.txt"), "c.txt");
    EXPECT_TRUE(onServer("b.txt"));
}

TEST_F(CommandSession, MenusOpenWithTheStateOfTheMomentAndToolsDisconnectAndConnect) {
    select({"a.txt"});
    // aboutToShow is emitted by hand, as when the menu opens, so the items take the state of that
    // moment; with one file selected, View is visible and is the menu's default action.
    Q_EMIT form->parts().menus->fileMenu()->aboutToShow();
    EXPECT_TRUE(form->item("viewAction")->isVisible());
    EXPECT_EQ(form->parts().menus->fileMenu()->defaultAction(), form->item("viewAction"));
    EXPECT_TRUE(form->item("deleteAction")->isEnabled());
    // With the selection cleared, reopening hides Delete and disables Properties, matching the
    // rule table's rows for no selection.
    list()->selectOnly(-1);
    Q_EMIT form->parts().menus->fileMenu()->aboutToShow();
    EXPECT_FALSE(form->item("deleteAction")->isVisible());
    EXPECT_FALSE(form->item("propertiesAction")->isEnabled());

    QMenu* tools = form->parts().menus->toolsMenu();
    Q_EMIT tools->aboutToShow();
    EXPECT_TRUE(form->item("disconnectAction")->isVisible());
    EXPECT_FALSE(form->item("connectAction")->isVisible());
    // Disconnect asks first, answered yes, writes one pane line and drops the connection;
    // reopening Tools then shows Connect.
    form->item("disconnectAction")->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QString::fromLatin1(kDisconnectQuestion));
    EXPECT_EQ(paneCount("Disconnected from server (user request)"), 1);
    EXPECT_FALSE(form->engine()->connected());
    Q_EMIT tools->aboutToShow();
    EXPECT_TRUE(form->item("connectAction")->isVisible());

    // Connecting writes its own pane line and then a second Login completed. line; the first one
    // came at start-up, hence the count of two.
    form->item("connectAction")->trigger();
    EXPECT_EQ(paneCount("Connecting to server (user request)"), 1);
    ASSERT_TRUE(pumpUntil([&] { return paneCount("Login completed.") == 2; }));
    EXPECT_TRUE(form->engine()->connected());

    // New > Folder makes a folder of a free name and opens its name for editing.
    form->item("NewFolder")->trigger();
    EXPECT_TRUE(fs::is_directory(server.root().path() / "New Folder"));
    EXPECT_TRUE(list()->isEditing());
}

TEST_F(CommandSession, TheTreeRenamesAndDeletesItsNodeInTheParentFolder) {
    // Checking the folders action shows the tree; nodeFor finds nodes by full path with a trailing
    // slash.
    form->parts().actions.folders->setChecked(true);
    FolderTree* tree = form->parts().folderTree;
    QTreeWidgetItem* node = tree->nodeFor("/docs/");
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    // F2 on the tree edits the current node in place, and the new name is sent as a rename inside
    // the node's parent folder, here /.
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(editor, nullptr) << "F2 opens the node's name for editing";
    editor->setText("papers");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return onServer("papers"); }))
        << form->parts().messagePane->toPlainText().toStdString();
    // The tree gets a node for the new path only after it reloads, so that is waited for
    // separately from the server.
    ASSERT_TRUE(pumpUntil([&] { return tree->nodeFor("/papers/") != nullptr; }));

    tree->setCurrentItem(tree->nodeFor("/papers/"));
    // Delete on the node asks with the node's name, removes only that folder and leaves the
    // session in /.
    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Are you sure that you want to delete  'papers'?");
    EXPECT_FALSE(onServer("papers"));
    EXPECT_TRUE(onServer("a.txt")) << "only the node's folder went";
    EXPECT_EQ(path(), "/");
}
