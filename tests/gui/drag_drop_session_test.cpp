// Drag and drop and the clipboard of the session window: where a drag out of the window ends
// up, local files dropped on the list and the tree, the private formats between two session
// windows, the file manager's clipboard, and Copy URL. The sessions drive a real server on
// 127.0.0.1; the drag out under a real X server is in tests/x11.
#include "core/window/FolderTree.h"
#include "core/window/SessionDragSource.h"
#include "core/window/SessionDropTarget.h"
#include "core/window/SessionItemsDrag.h"
#include "qtplatform/dnd/ClipboardFormats.h"
#include "qtplatform/dnd/DropTargetResolver.h"
#include "shared/Settings.h"
#include "shared/XdgDirs.h"
#include "support/DndSession.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;

// Each case gives decideDropTarget the facts at a drag's end, in the order cancelled, dropped on
// its own window, the window chain and the folder a direct save named, together with the desktop
// folder "/home/u/Desk". Every Download case expects a folder ending in one slash: "/home/u/pics"
// and the desktop folder gain one, and "/home/u/Desk/sub/" keeps the one it has.
TEST(DropTargetResolver, DecisionTable) {
    using dnd::DropKind;
    // The two strings are what chainText joins with a dot. The first flag marks a desktop window,
    // as in `desktop`, and the second a dock or panel, as in `panel`.
    const dnd::TargetWindow nautilus{"org.gnome.Nautilus", "org.gnome.Nautilus", false, false};
    const dnd::TargetWindow desktop{"desktop_window", "Nautilus", true, false};
    const dnd::TargetWindow panel{"xfce4-panel", "Xfce4-panel", false, true};
    const dnd::TargetWindow editor{"gedit", "Gedit", false, false};
    // A window with no names, standing as the first link of a chain; chainText writes it as
    // "(unnamed)".
    const dnd::TargetWindow inner{"", "", false, false};
    struct Case {
        const char* what;
        dnd::DropFacts facts;
        DropKind kind;
        QString folder;
    } cases[] = {
        {"file manager folder named by direct save",
         {false, false, {nautilus}, "/home/u/pics"},
         DropKind::Download,
         "/home/u/pics/"},
        {"desktop window",
         {false, false, {inner, desktop}, ""},
         DropKind::Download,
         "/home/u/Desk/"},
        {"a folder on the desktop named by direct save",
         {false, false, {desktop}, "/home/u/Desk/sub/"},
         DropKind::Download,
         "/home/u/Desk/sub/"},
        {"dock or panel", {false, false, {inner, panel}, ""}, DropKind::Taskbar, ""},
        {"unrecognised window", {false, false, {editor}, ""}, DropKind::Unrecognised, ""},
        {"file manager that named no folder",
         {false, false, {nautilus}, ""},
         DropKind::Unrecognised,
         ""},
        {"no window known (Wayland)", {false, false, {}, ""}, DropKind::Unrecognised, ""},
        {"Esc", {true, false, {nautilus}, "/home/u/pics"}, DropKind::Nothing, ""},
        {"own window", {false, true, {editor}, ""}, DropKind::Nothing, ""},
    };
    // The desktop case shows the desktop folder is taken from the argument and not from the chain,
    // since the chain names no folder there.
    for (const Case& c : cases) {
        const dnd::DropDecision d = dnd::decideDropTarget(c.facts, "/home/u/Desk");
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.folder, c.folder) << c.what;
    }
    // Each window is written as name.class followed by "->", so two windows give two arrows; an
    // empty chain still ends in "->" after "(none)".
    EXPECT_EQ(dnd::chainText({inner, editor}), "(unnamed)->gedit.Gedit->");
    EXPECT_EQ(dnd::chainText({}), "(none)->");
    // Thunar and Dolphin are recognised here besides Nautilus, while gedit is not.
    EXPECT_TRUE(dnd::isKnownFileManager({"thunar", "Thunar", false, false}));
    EXPECT_TRUE(dnd::isKnownFileManager({"dolphin", "dolphin", false, false}));
    EXPECT_FALSE(dnd::isKnownFileManager(editor));
}

TEST(ClipboardFormats, FileManagerCutAndCopyMarkers) {
    // Builds clipboard data from an optional GNOME marker, an optional KDE marker and optional
    // URLs. The URL list holds one local file and one web address, so every case can check that
    // only local paths come back.
    auto data = [](const char* gnome, const char* kde, bool uris) {
        auto* d = new QMimeData;
        if (uris)
            d->setUrls({QUrl::fromLocalFile("/tmp/x y.txt"), QUrl("https://example.org/")});
        if (gnome)
            d->setData(dnd::kGnomeCopiedFilesMime, gnome);
        if (kde)
            d->setData(dnd::kKdeCutSelectionMime, kde);
        return std::unique_ptr<QMimeData>(d);
    };
    // The case holds a unique_ptr, so the array cannot be copied and the loop below reads each
    // case by const reference.
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> d;
        bool cut;
    } cases[] = {
        {"GNOME cut", data("cut\nfile:///tmp/x%20y.txt", nullptr, true), true},
        {"GNOME copy", data("copy\nfile:///tmp/x%20y.txt", nullptr, true), false},
        {"GNOME marker alone", data("cut\nfile:///tmp/x%20y.txt", nullptr, false), true},
        {"KDE cut", data(nullptr, "1", true), true},
        {"KDE copy", data(nullptr, "0", true), false},
        {"URIs only", data(nullptr, nullptr, true), false},
    };
    for (const Case& c : cases) {
        const auto files = dnd::localFilesOf(c.d.get());
        ASSERT_TRUE(files) << c.what;
        EXPECT_EQ(files->paths, QStringList{"/tmp/x y.txt"}) << c.what << ": web URLs left out";
        EXPECT_EQ(files->cut, c.cut) << c.what;
    }
    // Text alone names no local files, and the result is an empty optional rather than an empty
    // list.
    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(dnd::localFilesOf(&text));

    // Remote items written with the cut flag end in a NUL byte. remoteItemsOf gives back the
    // payload without it, and the cut flag set.
    std::unique_ptr<QMimeData> items(dnd::remoteItemsMimeData("F/a|D/b", true));
    EXPECT_TRUE(items->data(dnd::kCutItemsMime).endsWith('\0'));
    const auto back = dnd::remoteItemsOf(items.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload, "F/a|D/b");
    EXPECT_TRUE(back->cut);
}

namespace {

// Each test gets a server root holding docs/inner.txt, a.txt and b.txt, a session window on it in
// a private settings store, and a local folder for files to drop.
class DragDropSession : public ::testing::Test {
protected:
    // The files are written before the session opens, and the tests find them by name in the list
    // without reloading it.
    void SetUp() override {
        const fs::path root = server.root().path();
        testsupport::writeFile(root / "docs" / "inner.txt", "inner");
        for (const char* name : {"a.txt", "b.txt"})
            testsupport::writeFile(root / name, name);
        s = std::make_unique<testsupport::DndSession>(server, temp);
        // On failure the server's log explains why the login did not finish.
        ASSERT_TRUE(s->ready()) << server.log();
    }
    // The session window ends here, before the members' destructors stop the server and remove the
    // folders.
    void TearDown() override { s.reset(); }

    // Each local file holds "local " plus its name; the move test checks those bytes on the
    // server.
    fs::path localFile(const char* name) {
        const fs::path p = local.path() / name;
        testsupport::writeFile(p, std::string("local ") + name);
        return p;
    }
    // A drop from a file manager is shaped here as a URL list of local files and nothing else.
    static std::unique_ptr<QMimeData> filesData(const std::vector<fs::path>& paths) {
        auto d = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const auto& p : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
        d->setUrls(urls);
        return d;
    }
    // Enter, move and drop at `pos` of `target` (a viewport); true when the drop was taken.
    static bool dropOn(QWidget* target, QPoint pos, const QMimeData* data,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The enter event offers both copy and move. A target that turns it down would get no move
        // or drop events in a real drag, so none are sent.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        // A move event comes before the drop, as in a real drag, so the target has taken the
        // position under the mouse before the drop.
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &move);
        // The modifiers reach the drop as well; with Shift the drop moves rather than copies.
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // Drag events go to the details view's viewport, not to the view itself.
    QWidget* listViewport() const { return s->list()->detailsView()->viewport(); }
    // The centre of the named row's rectangle, so a drop there lands on that row.
    QPoint rowPoint(const char* name) const {
        const QModelIndex i = s->list()->model()->index(s->list()->model()->rowOfName(name), 0);
        return s->list()->detailsView()->visualRect(i).center();
    }

    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    testsupport::TempDir local;
    std::unique_ptr<testsupport::DndSession> s;
};

} // namespace

// Three drop targets in turn: empty space below the rows, a folder's row, and a folder-tree node.
TEST_F(DragDropSession, DroppedFilesUploadIntoTheFolderUnderTheMouse) {
    // Below the rows: the current folder.
    const QPoint empty(5, listViewport()->height() - 5);
    // The upload runs in the background, so each step waits for the file on the server and then
    // for the session to be idle before the next drop.
    auto one = filesData({localFile("one.txt")});
    ASSERT_TRUE(dropOn(listViewport(), empty, one.get()));
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("one.txt"); })) << s->pane();

    // On the row of a folder: into that folder.
    ASSERT_TRUE(s->idle());
    auto two = filesData({localFile("two.txt")});
    ASSERT_TRUE(dropOn(listViewport(), rowPoint("docs"), two.get()));
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("docs/two.txt"); })) << s->pane();
    // No modifier means copy, so the local source is still there.
    EXPECT_TRUE(fs::exists(local.path() / "two.txt")) << "a copy leaves the source";

    // On a node of the tree, before the tree opened it: into that node's folder.
    ASSERT_TRUE(s->idle());
    // "/up/" is made on the server after the root was listed, so the tree only gets a node for it
    // once the change to "/" lists the root again.
    fs::create_directories(server.root().path() / "up");
    s->form->parts().actions.folders->setChecked(true);
    ASSERT_TRUE(s->form->doCommand(cmd::ChangeDir{"/"}));
    FolderTree* tree = s->form->parts().folderTree;
    ASSERT_TRUE(pumpUntil([&] { return tree->nodeFor("/up/") != nullptr; }));
    auto three = filesData({localFile("three.txt")});
    // The node's folder has not been opened in the tree, yet the drop uploads into it.
    const QPoint node = tree->visualItemRect(tree->nodeFor("/up/")).center();
    ASSERT_TRUE(dropOn(tree->viewport(), node, three.get()));
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("up/three.txt"); })) << s->pane();
}

TEST_F(DragDropSession, ShiftDropMovesAndHoveringATreeNodeOpensIt) {
    const fs::path moved = localFile("moved.txt");
    auto data = filesData({moved});
    ASSERT_TRUE(dropOn(listViewport(), QPoint(5, listViewport()->height() - 5), data.get(),
                       Qt::ShiftModifier));
    // Shift makes the drop a move: the upload must land and the local source must be gone.
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("moved.txt") && !fs::exists(moved); }))
        << s->pane();
    EXPECT_EQ(testsupport::readFile(server.root().path() / "moved.txt"), "local moved.txt");

    // Resting on a node opens its folder after the tree's delay.
    ASSERT_TRUE(s->idle());
    // Showing the folders tree fills it with the root's subfolders, among them "/docs/".
    s->form->parts().actions.folders->setChecked(true);
    FolderTree* tree = s->form->parts().folderTree;
    ASSERT_TRUE(pumpUntil([&] { return tree->nodeFor("/docs/") != nullptr; }));
    auto hover = filesData({localFile("h.txt")});
    const QPoint node = tree->visualItemRect(tree->nodeFor("/docs/")).center();
    QDragEnterEvent enter(node, Qt::CopyAction, hover.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Only the enter event is sent, and the tree's timer is already running.
    EXPECT_TRUE(tree->treeTimer()->isActive());
    // When the timer fires, the session changes into the folder under the resting mouse.
    ASSERT_TRUE(pumpUntil([&] { return s->form->engine()->currentPath() == "/docs/"; }, 5s));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tree->viewport(), &leave);
    // After the leave the drop target's scroll timer is not running.
    EXPECT_FALSE(s->form->parts().dropTarget->scrollTimer()->isActive());
}

// Session items carry the sending process's id, and a window turns them down when that id is its
// own.
TEST_F(DragDropSession, SessionItemsAreTakenFromOtherSessionsOnly) {
    auto items = [](qint64 pid) {
        auto d = std::make_unique<QMimeData>();
        // The items are one path closed with '>', from the process `pid`, with an empty third
        // field.
        d->setData(core::kSessionItemsMime, core::encodeSessionItems({pid, "/a.txt>", {}}));
        return d;
    };
    auto own = items(getpid());
    // getpid() + 1 stands for the process of another session window.
    auto other = items(getpid() + 1);
    QDragEnterEvent fromSelf(QPoint(5, 5), Qt::CopyAction, own.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(listViewport(), &fromSelf);
    EXPECT_FALSE(fromSelf.isAccepted()) << "a drop on its own window is ignored";
    QDragEnterEvent fromOther(QPoint(5, 5), Qt::CopyAction, other.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(listViewport(), &fromOther);
    EXPECT_TRUE(fromOther.isAccepted());
}

TEST_F(DragDropSession, CopyInOneSessionPastesInAnother) {
    // A second window on the same server and settings store, inside /docs/, as the paste target.
    testsupport::DndSession second(server, temp);
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(second.form->doCommand(cmd::ChangeDir{"/docs/"}));

    // The Copy action acts on the focused widget, so the list takes focus. With the address box
    // focused the same action copies text, as checked further down.
    s->list()->selectOnly(s->list()->model()->rowOfName("a.txt"));
    s->list()->detailsView()->setFocus();
    s->form->item("copyAction")->trigger();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip->hasFormat(dnd::kCopyItemsMime));
    // The clipboard holds "F/" before the name and a closing NUL, 8 bytes in all.
    EXPECT_EQ(clip->data(dnd::kCopyItemsMime), QByteArray("F/a.txt\0", 8));

    second.list()->detailsView()->setFocus();
    second.form->item("pasteAction")->trigger();
    // The paste copies a.txt into /docs/ on the server, and the original stays in the root.
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("docs/a.txt"); })) << second.pane();
    EXPECT_TRUE(s->onServer("a.txt"));
    // Once pasted, the clipboard holds no remote items, so a second paste does nothing.
    EXPECT_FALSE(dnd::remoteItemsOf(QApplication::clipboard()->mimeData()))
        << "a paste consumes the items";

    // Cut moves.
    ASSERT_TRUE(second.idle());
    s->list()->selectOnly(s->list()->model()->rowOfName("b.txt"));
    // A cut pasted in the other window moves b.txt: it appears in /docs/ and leaves the root.
    s->form->item("cutAction")->trigger();
    second.form->item("pasteAction")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return s->onServer("docs/b.txt") && !s->onServer("b.txt"); }))
        << second.pane();
}

// Local files cut or copied in a file manager: after the paste uploads them, a cut deletes each
// source and a copy keeps it.
TEST_F(DragDropSession, FileManagerClipboardUploadsAndCutRemovesTheSources) {
    struct Case {
        const char* name;
        const char* gnome;
        const char* kde;
        bool cut;
    } cases[] = {
        {"gnome-cut.txt", "cut", nullptr, true},
        {"kde-cut.txt", nullptr, "1", true},
        {"gnome-copy.txt", "copy", nullptr, false},
    };
    for (const Case& c : cases) {
        const fs::path p = localFile(c.name);
        auto* d = new QMimeData;
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(p.string()));
        d->setUrls({url});
        // The GNOME marker is the word "cut" or "copy", a newline and the file's encoded URL.
        if (c.gnome)
            d->setData(dnd::kGnomeCopiedFilesMime, QByteArray(c.gnome) + "\n" + url.toEncoded());
        if (c.kde)
            d->setData(dnd::kKdeCutSelectionMime, c.kde);
        // QClipboard takes ownership of `d`, so it is not freed here.
        QApplication::clipboard()->setMimeData(d);
        s->list()->detailsView()->setFocus();
        s->form->item("pasteAction")->trigger();
        ASSERT_TRUE(pumpUntil([&] { return s->onServer(c.name); })) << c.name << s->pane();
        ASSERT_TRUE(s->idle());
        // The check waits for the session to be idle, since the source is deleted only after the
        // upload ends.
        EXPECT_EQ(fs::exists(p), !c.cut) << c.name;
    }
}

TEST_F(DragDropSession, CopyUrlCarriesThePasswordOnlyWhenTheUserSaysSo) {
    s->list()->selectOnly(s->list()->model()->rowOfName("a.txt"));
    s->list()->detailsView()->setFocus();
    const std::string base = "ftp://" + server.user();
    const std::string tail = "@127.0.0.1:" + std::to_string(server.port()) + "/a.txt";
    struct Case {
        MessageBoxes::Answer answer;
        std::string url;
        bool askedAgain;
    } cases[] = {
        {MessageBoxes::Answer::No, base + tail, false},
        {MessageBoxes::Answer::Yes, base + ":" + server.password() + tail, false},
        {MessageBoxes::Answer::Cancel, base + ":" + server.password() + tail, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a setting that puts the question. No copies the URL without the
        // password, Yes and Cancel with it, and only Cancel leaves the question to be put again.
        setCopyURLWPassword(false, true);
        s->questions.clear();
        // The fixture's three-way question box gives this answer.
        s->threeWay = c.answer;
        s->form->item("copyUrlAction")->trigger();
        ASSERT_EQ(s->questions.size(), 1);
        EXPECT_TRUE(s->questions[0].startsWith("Would you like to include the password"));
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.url);
        EXPECT_EQ(getCopyURLWPasswordAsked(), !c.askedAgain);
        EXPECT_EQ(s->pane().find(server.password() + "@"), std::string::npos)
            << "the pane never shows the password";
    }
    // Answered once: no more questions.
    setCopyURLWPassword(false, false);
    s->questions.clear();
    s->form->item("copyUrlAction")->trigger();
    EXPECT_TRUE(s->questions.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), base + tail);
    EXPECT_TRUE(s->paneHas(QString::fromStdString("Copied URL to clipboard: " + base + tail)));

    // The address box copies and pastes plain text.
    QLineEdit* edit = s->form->parts().addressBox->lineEdit();
    edit->setText("/pub/");
    edit->setFocus();
    // Selecting two characters from offset 2 of "/pub/" gives "ub", which the focused address box
    // copies as plain text.
    edit->setSelection(2, 2);
    s->form->item("copyAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "ub");
}

TEST_F(DragDropSession, TheEndOfADragDownloadsAsksOrRefuses) {
    // Calling dragEnded directly stands in for the real end of a drag, with the drop facts built
    // by hand.
    SessionDragSource* drag = s->form->parts().dragSource;
    const fs::path picked = local.path() / "picked";
    fs::create_directories(picked);
    int picks = 0;
    // The folder dialog is replaced so the test can count how often it is opened and name the
    // folder.
    drag->hooks().pickFolder = [&](QWidget*) {
        ++picks;
        return QString::fromStdString(picked.string());
    };
    // The dragged items as dragEnded takes them: paths joined by '|' and closed by '>'.
    const std::string list = "/a.txt|/b.txt>";

    // Esc and a refusal download nothing and ask nothing.
    dnd::DropFacts esc;
    // A cancelled drag downloads nothing, even though a direct save named a folder.
    esc.cancelled = true;
    esc.directSaveFolder = QString::fromStdString(picked.string());
    drag->dragEnded(list, esc, false);
    dnd::DropFacts dock;
    dock.chain = {{"xfce4-panel", "Xfce4-panel", false, true}};
    drag->dragEnded(list, dock, false);
    // Just one error, from the taskbar drop; Esc reported nothing.
    ASSERT_EQ(s->errors.size(), 1);
    EXPECT_TRUE(s->errors[0].startsWith("You cannot drop an item onto a button on the taskbar"));

    // An unknown window: the chain goes to the pane and the log, and No downloads nothing.
    dnd::DropFacts unknown;
    unknown.chain = {{"gedit", "Gedit", false, false}};
    s->answerYes = false;
    drag->dragEnded(list, unknown, false);
    ASSERT_EQ(s->questions.size(), 1);
    EXPECT_TRUE(s->questions[0].startsWith(
        "The drag and drop system is not aware of a drop target such as: gedit.Gedit->\n"));
    EXPECT_TRUE(s->questions[0].endsWith("(It might work even if it is not known.)"));
    EXPECT_TRUE(s->paneHas("gedit.Gedit->"));
    // The chain goes into the log file under the work folder, and the question names that file.
    const fs::path log = workRoot() + "TANDREL.LOG";
    EXPECT_NE(testsupport::readFile(log).find("gedit.Gedit->"), std::string::npos);
    EXPECT_NE(s->questions[0].indexOf(QString::fromStdString(log.string())), -1);
    EXPECT_EQ(picks, 0);
    // The wait and the event pass give a download that was started by mistake time to land before
    // the folder is checked for emptiness.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::is_empty(picked));

    // Yes asks for the folder and downloads there.
    s->answerYes = true;
    // Yes opens the folder dialog once, and both items are downloaded into the folder it returns.
    drag->dragEnded(list, unknown, false);
    EXPECT_EQ(picks, 1);
    // a.txt holds its own name, as written in SetUp.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(picked / "b.txt"); })) << s->pane();
    EXPECT_EQ(testsupport::readFile(picked / "a.txt"), "a.txt");

    // The desktop: its folder from the user's XDG folders.
    ASSERT_TRUE(s->idle());
    // The desktop folder comes from XDG_DESKTOP_DIR in the user's user-dirs.dirs. A name other
    // than "Desktop" shows that the file is read rather than a fixed name used.
    const fs::path desk = local.path() / "Schreibtisch";
    testsupport::writeFile(xdg::configHome() + "/user-dirs.dirs",
                           "XDG_DESKTOP_DIR=\"" + desk.string() + "\"\n");
    dnd::DropFacts onDesktop;
    onDesktop.chain = {{"desktop_window", "Nautilus", true, false}};
    // A file from a subfolder lands directly in the desktop folder under its own name.
    drag->dragEnded("/docs/inner.txt>", onDesktop, false);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(desk / "inner.txt"); })) << s->pane();
}

TEST_F(DragDropSession, DraggingAtTheListsEdgeScrollsItFasterAndFaster) {
    // Eighty more files make the list longer than its viewport, so it can scroll.
    for (int i = 0; i < 80; ++i)
        testsupport::writeFile(server.root().path() / ("f" + std::to_string(i) + ".txt"), "f");
    // A reload makes the new files show; the wait ends at the last of them.
    ASSERT_TRUE(s->form->doCommand(cmd::Reload{}));
    ASSERT_TRUE(pumpUntil([&] { return s->list()->model()->rowOfName("f79.txt") >= 0; }));
    QScrollBar* bar = s->list()->detailsView()->verticalScrollBar();
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 0; }, 5s)) << "80 rows overflow the list";
    // Starting at the top means any scrolling comes from the drag.
    bar->setValue(0);
    QTimer* timer = s->form->parts().dropTarget->scrollTimer();

    auto data = filesData({localFile("x.txt")});
    // Ten pixels above the viewport's bottom edge, inside the band that starts scrolling.
    const QPoint nearBottom(5, listViewport()->height() - 10);
    QDragEnterEvent enter(nearBottom, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(listViewport(), &enter);
    QDragMoveEvent move(nearBottom, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(listViewport(), &move);
    // The move near the edge starts the timer, at the starting interval.
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), SessionDropTarget::kScrollStartMs);
    ASSERT_TRUE(pumpUntil([&] { return bar->value() > 0; }, 3s));
    // Each scroll shortens the interval, and within three seconds it is 400 ms or less.
    ASSERT_TRUE(pumpUntil([&] { return timer->interval() <= 400; }, 3s))
        << "each scroll shortens the wait";

    // Leaving stops the timer and resets its interval for the next drag.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(listViewport(), &leave);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), SessionDropTarget::kScrollStartMs);
    // No drop was sent, so x.txt is not uploaded.
    EXPECT_FALSE(s->onServer("x.txt")) << "leaving uploads nothing";
}
