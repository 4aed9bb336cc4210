// A drag of remote items out of the session window under a real X server, driven like a user
// with xdotool: onto a folder window that speaks the direct-save protocol the items are
// downloaded into the folder it names; onto a window that knows no drag and drop nothing is
// downloaded and the user is asked.
#include "core/window/SessionDragSource.h"
#include "support/DndSession.h"

#include <QApplication>
#include <QProcess>
#include <QTreeView>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;

namespace {

class DragOut : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = server.root().path();
        for (const char* name : {"a.txt", "b.txt"})
            testsupport::writeFile(root / name, std::string("remote ") + name);
        s = std::make_unique<testsupport::DndSession>(server, temp);
        s->form->move(0, 0);
        s->form->resize(700, 500);
        ASSERT_TRUE(s->ready()) << server.log();
        s->form->parts().dragSource->hooks().pickFolder = [this](QWidget*) {
            ++picks;
            return QString();
        };
    }
    void TearDown() override {
        if (target.state() != QProcess::NotRunning) {
            target.kill();
            target.waitForFinished(2000);
        }
        s.reset();
    }
    void startTarget(const QStringList& extra) {
        target.start(XDS_TARGET, QStringList{"--class", "xdstarget", "--at", "800,100", "--folder",
                                             QString::fromStdString(folder.str()), "--result",
                                             QString::fromStdString(result.string())} +
                                     extra);
        ASSERT_TRUE(target.waitForReadyRead(10000)) << "the target window did not come up";
    }
    // Presses on the rows of a.txt and b.txt (both selected), drags them to the target
    // window and releases there; `escape` presses Esc before the release.
    void dragToTarget(bool escape = false) {
        tandrel::FileListView* list = s->list();
        list->selectOnly(list->model()->rowOfName("a.txt"));
        QTreeView* view = list->detailsView();
        const QModelIndex a = list->model()->index(list->model()->rowOfName("a.txt"), 0);
        const QModelIndex b = list->model()->index(list->model()->rowOfName("b.txt"), 0);
        view->selectionModel()->select(b, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QPoint p = view->viewport()->mapToGlobal(view->visualRect(a).center());
        const QString x = QString::number(p.x()), y = QString::number(p.y());
        auto at = [&](int dx, int dy) {
            return QStringList{"mousemove", QString::number(p.x() + dx),
                               QString::number(p.y() + dy), "sleep", "0.3"};
        };
        QStringList steps =
            QStringList{"mousemove", x, y, "sleep", "0.3", "mousedown", "1", "sleep", "0.3"} +
            at(4, 4) + at(40, 30) + QStringList{"mousemove", "900", "200", "sleep", "0.5",
                                                "mousemove", "910", "210", "sleep", "0.5"};
        if (escape)
            steps += QStringList{"key", "Escape", "sleep", "0.3"};
        steps += QStringList{"mouseup", "1"};
        QProcess::startDetached("xdotool", steps);
    }

    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    testsupport::TempDir folder;
    testsupport::TempDir scratch;
    fs::path result = scratch.path() / "result.txt";
    QProcess target;
    std::unique_ptr<testsupport::DndSession> s;
    int picks = 0;
};

} // namespace

TEST_F(DragOut, OntoADirectSaveFolderDownloadsThere) {
    startTarget({});
    dragToTarget();
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(folder.path() / "b.txt"); }, 30s)) << s->pane();
    EXPECT_EQ(testsupport::readFile(folder.path() / "a.txt"), "remote a.txt");
    // The target was told the source takes care of the file it offered.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(result); }, 5s));
    const std::string answer = testsupport::readFile(result);
    EXPECT_TRUE(answer == "S file://" + folder.str() + "/a.txt\n" ||
                answer == "S file://" + folder.str() + "/b.txt\n")
        << answer;
    EXPECT_TRUE(s->questions.isEmpty());
}

TEST_F(DragOut, OntoAnUnknownWindowAsksAndDownloadsNothing) {
    startTarget({"--plain"});
    s->answerYes = true; // and then cancels the folder picker
    dragToTarget();
    ASSERT_TRUE(pumpUntil([&] { return !s->questions.isEmpty(); }, 30s)) << s->pane();
    EXPECT_TRUE(s->questions[0].startsWith(
        "The drag and drop system is not aware of a drop target such as: xdstarget->"))
        << s->questions[0].toStdString();
    EXPECT_EQ(picks, 1);
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_FALSE(fs::exists(result));
}

TEST_F(DragOut, EscCancelsWithoutAQuestion) {
    startTarget({});
    dragToTarget(true);
    // The drag ends with the release after Esc; give the session time to (not) react.
    pumpUntil([] { return false; }, 4500ms);
    ASSERT_TRUE(pumpUntil([&] { return s->form->engine()->idle(); }));
    EXPECT_TRUE(s->questions.isEmpty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_FALSE(fs::exists(result)) << "the folder window got no drop";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool x = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    if (!x || std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        std::puts("No X server or no xdotool: skipped.");
        return 77;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
