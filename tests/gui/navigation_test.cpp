// Moving between folders of a real server on 127.0.0.1 through the session window: double
// clicks, Back, Forward, Up, the address box, links, the mouse's back button and the folder
// tree; and the pieces behind them (history, completion).
#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/NavigationHistory.h"
#include "core/window/Navigator.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

TEST(NavigationHistory, BackAndForwardFollowTheVisitedFolders) {
    NavigationHistory h;
    EXPECT_FALSE(h.canBack());
    EXPECT_FALSE(h.canForward());
    h.push("/");     // in / , opening pub
    h.push("/pub/"); // in /pub/, opening linux
    EXPECT_EQ(h.backTarget(), "/pub/");
    EXPECT_FALSE(h.canForward());
    EXPECT_EQ(h.back("/pub/linux/"), "/pub/");
    EXPECT_EQ(h.backTarget(), "/");
    EXPECT_EQ(h.forwardTarget(), "/pub/linux/");
    EXPECT_EQ(h.forward(), "/pub/linux/");
    EXPECT_FALSE(h.canForward());
    // Back again from the last entry: it is listed already and is not added twice.
    EXPECT_EQ(h.back("/pub/linux/"), "/pub/");
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"/", "/pub/", "/pub/linux/"}));
    // A new move from /pub/ drops what lay ahead.
    h.push("/pub/");
    EXPECT_FALSE(h.canForward());
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"/", "/pub/"}));
    h.clear();
    EXPECT_FALSE(h.canBack());
    EXPECT_FALSE(h.canForward());
    EXPECT_EQ(h.back("/x/"), std::nullopt);
}

TEST(AddressBox, CompletesFromKnownFoldersUntilDeleteOrBackspace) {
    struct Row {
        const char* typed;
        const char* completed; // "" = none
    };
    const std::vector<std::string> known = {"/srv/ftp/", "/pub/linux/", "/Pub/Other/"};
    for (const Row& row :
         {Row{"/p", "/pub/linux/"}, Row{"/P", "/pub/linux/"}, Row{"/pub/o", "/Pub/Other/"},
          Row{"/x", ""}, Row{"", ""}, Row{"/pub/linux/kernel", ""}})
        EXPECT_EQ(completeAddress(row.typed, known).value_or(""), row.completed) << row.typed;
    for (const auto& [text, sent] : {std::pair{"pub", "pub/"}, std::pair{"/", "/"},
                                     std::pair{"/pub/", "/pub/"}, std::pair{"a", "a"}})
        EXPECT_EQ(addressForGo(text), sent) << text;

    AddressBox box;
    box.setKnownPaths([&] { return known; });
    box.show();
    QTest::keyClicks(box.lineEdit(), "/p");
    EXPECT_EQ(box.currentText(), "/pub/linux/");
    EXPECT_EQ(box.lineEdit()->selectedText(), "ub/linux/");
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), "/p") << "Backspace removes the completion only";
    QTest::keyClick(box.lineEdit(), Qt::Key_U);
    EXPECT_EQ(box.currentText(), "/pub/linux/");
    EXPECT_EQ(box.lineEdit()->selectedText(), "b/linux/");
}

TEST(LinkName, IsTheCaptionBeforeTheArrow) {
    EXPECT_EQ(linkName("docs -> /var/www/docs"), "docs");
    EXPECT_EQ(linkName("  my docs  ->x"), "my docs");
    EXPECT_EQ(linkName("plain"), "plain");
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed({{"connection_timeout", 5}});
        namespace fs = std::filesystem;
        const fs::path root = server.root().path();
        fs::create_directories(root / "pub" / "linux" / "kernel");
        fs::create_directories(root / "pub" / "docs");
        std::ofstream(root / "readme.txt") << "hello\n";
        fs::create_symlink("pub/linux", root / "latest");

        form = std::make_unique<SessionWindow>();
        form->setProcessExit([](int) {});
        ThostInfo h = testsupport::loginFor(server);
        form->beginSession(h, {});
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(at("/", "pub")) << server.log();
    }
    void TearDown() override {
        if (form && form->engine())
            form->engine()->quit();
        pumpUntil([&] { return !form || !form->engine() || form->engine()->ended(); }, 10s);
    }
    // The row whose name column shows `name` (a link as "name -> target").
    int rowOf(const std::string& name) const {
        FileListModel* m = form->parts().fileList->model();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->data(m->index(row, FileListModel::NameColumn), Qt::DisplayRole).toString() ==
                QString::fromStdString(name))
                return row;
        return -1;
    }
    // The address box shows `path` and the list holds `entry`.
    bool at(const std::string& path, const std::string& entry) {
        return pumpUntil([&] {
            return form->parts().addressBox->currentText().toStdString() == path &&
                   rowOf(entry) >= 0;
        });
    }
    void doubleClick(const std::string& name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        QTreeView* view = form->parts().fileList->detailsView();
        const QRect r = view->visualRect(form->parts().fileList->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    int paneCount(const QString& line) const {
        return static_cast<int>(form->parts().messagePane->toPlainText().split('\n').count(line));
    }

    testsupport::TempRegistry temp;
    // Listed with LIST: pyftpdlib's MLSD describes the link "latest" as the folder it points to.
    testsupport::PyFtpServer server{testsupport::PyFtpOptions{.hideFeatures = {"MLST"}}};
    std::unique_ptr<SessionWindow> form;
};

TEST_F(Navigation, DoubleClicksBackForwardAndUpMoveBetweenFolders) {
    QAction* back = form->parts().actions.back;
    QAction* forward = form->parts().actions.forward;
    EXPECT_FALSE(back->isEnabled());

    doubleClick("pub");
    ASSERT_TRUE(at("/pub/", "linux"));
    EXPECT_EQ(paneCount("CWD pub"), 1);
    doubleClick("linux");
    ASSERT_TRUE(at("/pub/linux/", "kernel"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(back->toolTip(), "Back to /pub/");
    EXPECT_FALSE(forward->isEnabled());

    back->trigger();
    ASSERT_TRUE(at("/pub/", "docs"));
    EXPECT_EQ(back->toolTip(), "Back to /");
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_EQ(forward->toolTip(), "Forward to /pub/linux/");

    forward->trigger();
    ASSERT_TRUE(at("/pub/linux/", "kernel"));
    EXPECT_FALSE(forward->isEnabled());

    form->parts().actions.up->trigger();
    ASSERT_TRUE(at("/pub/", "docs"));
    EXPECT_EQ(paneCount("CDUP "), 1);
    EXPECT_EQ(back->toolTip(), "Back to /pub/linux/");

    // The mouse's back button, anywhere over the window.
    QTest::mouseClick(form->parts().fileList->detailsView()->viewport(), Qt::BackButton);
    ASSERT_TRUE(at("/pub/linux/", "kernel"));
    // Opening a folder from the middle of the history drops what lay ahead of it.
    form->parts().actions.up->trigger();
    ASSERT_TRUE(at("/pub/", "docs"));
    EXPECT_FALSE(forward->isEnabled());
}

TEST_F(Navigation, TheAddressBoxAndLinksOpenFolders) {
    // A refused folder must not leave a modal box waiting for a click that never comes.
    form->setMessageBoxes({[](QWidget*, const QString&) { return false; },
                           [](QWidget*, const QString&) {},
                           [](QWidget*, const QString&) {},
                           {}});
    // What the session does after the login (and shows in the box) is over before typing.
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->idle(); }));
    QTest::qWait(200);
    QLineEdit* edit = form->parts().addressBox->lineEdit();
    edit->clear();
    // Typed as a user types: through the window into the box that has the focus.
    form->parts().addressBox->setFocus(Qt::OtherFocusReason);
    for (char c : std::string("pub"))
        QTest::keyClick(form->windowHandle(), c);
    EXPECT_EQ(edit->text(), "pub");
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(at("/pub/", "docs"));
    EXPECT_EQ(paneCount("CWD pub/"), 1) << "Enter is Go, which ends a typed folder with /";

    const int startCwd = paneCount("CWD /"); // the session's start folder
    edit->setText("/");                      // typed, it would complete to a known folder
    form->parts().addressBox->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(at("/", "readme.txt"));
    EXPECT_EQ(paneCount("CWD /"), startCwd + 1);

    doubleClick("latest -> pub/linux");
    EXPECT_EQ(paneCount("CWD latest"), 1);
    ASSERT_TRUE(at("/latest/", "kernel"));

    // A folder the server refuses leaves the session where it was.
    edit->clear();
    QTest::keyClicks(edit, "/missing");
    form->parts().actions.go->trigger();
    EXPECT_EQ(paneCount("CWD /missing/"), 1);
    ASSERT_TRUE(at("/latest/", "kernel"));
}

TEST_F(Navigation, TheTreeOpensOnlyTheFolderWhereTheSelectionRests) {
    form->parts().actions.folders->trigger();
    doubleClick("pub");
    ASSERT_TRUE(at("/pub/", "linux"));
    FolderTree* tree = form->parts().folderTree;
    ASSERT_NE(tree->nodeFor("/pub/linux/"), nullptr);
    ASSERT_NE(tree->nodeFor("/pub/docs/"), nullptr);
    EXPECT_EQ(tree->pathOf(tree->currentItem()), "/pub/");

    form->activateWindow();
    tree->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return tree->hasFocus(); }, 5s));
    const int before = static_cast<int>(form->parts()
                                            .messagePane->toPlainText()
                                            .split('\n')
                                            .filter(QRegularExpression("^CWD "))
                                            .size());
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    const std::string rested = tree->pathOf(tree->currentItem());
    EXPECT_NE(rested, "/pub/");
    ASSERT_TRUE(pumpUntil(
        [&] { return form->parts().addressBox->currentText().toStdString() == rested; }, 5s));
    pumpUntil([] { return false; }, 800ms);
    const int after = static_cast<int>(form->parts()
                                           .messagePane->toPlainText()
                                           .split('\n')
                                           .filter(QRegularExpression("^CWD "))
                                           .size());
    EXPECT_EQ(after - before, 1);
    EXPECT_EQ(paneCount(QString::fromStdString("CWD " + rested)), 1);
    EXPECT_EQ(form->parts().actions.back->toolTip(), "Back to /pub/");

    // The host's node stands for "/".
    tree->setCurrentItem(tree->root());
    ASSERT_TRUE(at("/", "readme.txt"));
}

} // namespace
