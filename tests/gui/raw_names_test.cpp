// Names that are not UTF-8 on a server that announces UTF-8: the window shows them with
// replacement characters, and every command it builds from them carries the name's own bytes,
// so such an entry is opened, renamed and deleted, never renamed by accident or lost.
#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::pumpUntil;
namespace fs = std::filesystem;

namespace {

const std::string kFile = "caf\xe9.txt"; // Latin-1, not UTF-8
const std::string kFolder = "d\xff\xfe"; // no character set at all
// The character the tests expect in the displayed text of each raw name. The model's rows are
// still found by the raw std::string, so the display and the lookup use different forms of the
// same name.
const QChar kReplacement(QChar::ReplacementCharacter);

class RawNames : public ::testing::Test {
protected:
    // The registry is seeded before the window opens. The server root then gets one file and one
    // folder with raw names. The folder holds an inner file, so that opening it yields a known row
    // to wait for.
    void SetUp() override {
        temp.seed({{"connection_timeout", 5}});
        testsupport::writeFile(root() / kFile, "latin");
        testsupport::writeFile(root() / kFolder / "inner.txt", "inner");

        MessageBoxes boxes;
        // Every yes/no question is answered yes, and error texts are collected instead of shown,
        // so a refused command lands in errors without blocking the test.
        boxes.askYesNo = [](QWidget*, const QString&) { return true; };
        boxes.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
        form =
            testsupport::openSessionWindow(testsupport::loginFor(server, home()), exitCode, boxes);
        // Waits first for the raw file's row, then for the engine to be idle, so each test starts
        // on a settled listing; on failure the server log is printed.
        ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName(kFile) >= 0; }))
            << server.log();
        ASSERT_TRUE(pumpUntil([&] { return form->engine()->idle(); }));
    }
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode); }
    fs::path root() const { return server.root().path(); }
    std::string home() const { return server.homePath() + "/"; }
    FileListView* list() const { return form->parts().fileList; }
    QTreeView* view() const { return list()->detailsView(); }
    // Selects the row and also makes it the view's current index, because key presses on the
    // details view act on its current index.
    void select(const std::string& name) {
        list()->selectOnly(list()->model()->rowOfName(name));
        view()->setCurrentIndex(list()->model()->index(list()->model()->rowOfName(name), 0));
    }
    // The display text of column 0, the form in which the name reaches the user.
    QString shown(const std::string& name) const {
        return list()->model()->index(list()->model()->rowOfName(name), 0).data().toString();
    }

    testsupport::TempRegistry temp;
    testsupport::VsftpdServer server{testsupport::VsftpdOptions{false, true}};
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QStringList errors;
};

} // namespace

TEST_F(RawNames, AreShownReplacedButRenamedByTheirBytes) {
    EXPECT_TRUE(shown(kFile).contains(kReplacement));
    EXPECT_TRUE(shown(kFolder).contains(kReplacement));

    // Confirming the shown text unchanged renames nothing.
    select(kFile);
    QTest::keyClick(view(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(
        view()->indexWidget(list()->model()->index(list()->model()->rowOfName(kFile), 0)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // The error is only waited for, up to two seconds, and not asserted. What matters is that the
    // file still exists under its raw name with its content.
    pumpUntil([&] { return !errors.isEmpty(); }, 2s);
    EXPECT_EQ(testsupport::readFile(root() / kFile), "latin");

    select(kFile);
    QTest::keyClick(view(), Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(
        view()->indexWidget(list()->model()->index(list()->model()->rowOfName(kFile), 0)));
    ASSERT_NE(editor, nullptr);
    // A new name typed over the replaced text must still rename the original bytes. The content
    // showing up under plain.txt, with the raw name gone, shows that the command carried those
    // bytes.
    editor->setText("plain.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("plain.txt") >= 0; }))
        << form->parts().messagePane->toPlainText().toStdString();
    EXPECT_EQ(testsupport::readFile(root() / "plain.txt"), "latin");
    EXPECT_FALSE(fs::exists(root() / kFile));
}

TEST_F(RawNames, AFolderIsOpenedAndFoundInTheTreeByItsBytes) {
    select(kFolder);
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return list()->model()->rowOfName("inner.txt") >= 0; }))
        << form->parts().messagePane->toPlainText().toStdString();
    // The engine's path for the opened folder is the home path, the folder's raw bytes and a
    // trailing slash.
    const std::string inside = home() + kFolder + "/";
    EXPECT_EQ(form->engine()->currentPath(), inside);
    FolderTree* tree = form->parts().folderTree;
    // The tree looks the node up by the byte path. Its stored name and path keep the bytes, while
    // its visible text carries the replacement character.
    QTreeWidgetItem* node = tree->nodeFor(inside);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FolderTree::nameOf(node), kFolder);
    EXPECT_EQ(tree->pathOf(node), inside);
    EXPECT_TRUE(node->text(0).contains(kReplacement));
}
