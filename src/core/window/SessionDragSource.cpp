#include "core/window/SessionDragSource.h"

#include "core/engine/CommandArgs.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/SessionItemsDrag.h"
#include "qtplatform/dnd/DragOutMimeData.h"
#include "qtplatform/dnd/X11Pointer.h"
#include "shared/Trace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <unistd.h>
#include <utility>

namespace tandrel {

const char kTaskbarDropText[] =
    "You cannot drop an item onto a button on the taskbar\n\nHowever, if you drag the item "
    "over a button without releasing the mouse button, the window will open after a moment, "
    "allowing you to drop the item inside the window.";

namespace {

// The command is sent a moment after the drop, when the target has finished its part.
constexpr int kDownloadDelayMs = 100;
// A direct-save target asks for its answer after the drop; how long to wait for it.
constexpr int kDirectSaveWaitMs = 1500;

std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

QString unknownTargetQuestion(const QString& chainText, const QString& logPath) {
    return "The drag and drop system is not aware of a drop target such as: " + chainText +
           "\nSince this is the first time this happens, a log is being created in " + logPath +
           "\n\nThe log lists the windows that were under the mouse pointer. You can choose "
           "the folder to download to yourself.\n\n"
           "Are you sure that you would like to test-drag to this path anyway? (It might work "
           "even if it is not known.)";
}

SessionDragSource::SessionDragSource(QWidget* window, FileListView* list, FolderTree* tree,
                                     Hooks hooks)
    : QObject(window), window_(window), list_(list), tree_(tree), hooks_(std::move(hooks)) {
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_->detailsView()),
                                    static_cast<QAbstractItemView*>(list_->itemsView()),
                                    static_cast<QAbstractItemView*>(tree_)})
        view->viewport()->installEventFilter(this);
}

bool SessionDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && dragging_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        escaped_ = true;
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        pressed_ = e->button() == Qt::LeftButton;
        pressAt_ = e->position().toPoint();
        deferredRow_ = -1;
        // A press on one of several selected rows may start a drag of all of them: the
        // selection changes only if the button comes up without a drag.
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (pressed_ && view && view != tree_ && e->modifiers() == Qt::NoModifier &&
            list_->selectedCount() > 1) {
            const QModelIndex at = view->indexAt(pressAt_);
            if (at.isValid() && view->selectionModel()->isSelected(at)) {
                deferredRow_ = at.row();
                view->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const int row = std::exchange(deferredRow_, -1);
        pressed_ = false;
        if (row >= 0) {
            list_->selectOnly(row);
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::MouseMove || !pressed_ || dragging_)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (!(e->buttons() & Qt::LeftButton)) {
        pressed_ = false;
        return false;
    }
    const QPoint moved = e->position().toPoint() - pressAt_;
    const bool fromTree = watched == tree_->viewport();
    // The list starts at one pixel each way, the tree at more than one.
    const int need = fromTree ? 2 : 1;
    if (std::abs(moved.x()) < need || std::abs(moved.y()) < need)
        return false;
    if (fromTree && tree_->treeEditing())
        return false;
    pressed_ = false;
    deferredRow_ = -1;
    if (fromTree)
        startTreeDrag();
    else
        startListDrag();
    return true;
}

void SessionDragSource::startListDrag() {
    startDrag(hooks_.selectedPaths());
}

void SessionDragSource::startDrag(const std::vector<std::string>& paths) {
    if (paths.empty() || dragging_)
        return;
    runDrag(joinCommandItems(paths) + ">", lastComponent(paths.front()), Qt::MoveAction);
}

void SessionDragSource::startTreeDrag() {
    std::string folder = hooks_.currentPath();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder == "/")
        return; // the server's root has no name to save under
    runDrag(escapeCommandItem(folder) + ">", lastComponent(folder),
            Qt::CopyAction | Qt::MoveAction);
}

void SessionDragSource::runDrag(const std::string& dragList, const std::string& firstName,
                                Qt::DropActions actions) {
    debugTrace("Drag started: " + dragList);
    auto folder = std::make_shared<QString>();
    auto* data = new dnd::DragOutMimeData(QByteArray::fromStdString(firstName), folder);
    const QByteArray token = hooks_.offerDrag ? hooks_.offerDrag(dragList) : QByteArray();
    data->setData(core::kSessionItemsMime,
                  core::encodeSessionItems(
                      {static_cast<qint64>(getpid()), QByteArray::fromStdString(dragList), token}));
    auto* drag = new QDrag(window_);
    drag->setMimeData(data);
    // What is dragged shows at the pointer: a folder for the tree's folder, else a file.
    const bool folderIcon = actions.testFlag(Qt::CopyAction);
    drag->setPixmap(window_->style()
                        ->standardIcon(folderIcon ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
                        .pixmap(32));
    dragging_ = true;
    escaped_ = false;
    // Once the loop runs, the drag selection has its owner: name the file there. The key
    // filter goes in then too, so that it sees Esc before the loop takes it.
    QPointer<dnd::DragOutMimeData> guard(data);
    QTimer::singleShot(0, this, [this, guard] {
        if (!dragging_ || !guard)
            return;
        guard->offerDirectSave();
        qApp->installEventFilter(this);
    });
    // File managers take a copy; the move of the list is only what the cursor shows.
    const Qt::DropAction result = drag->exec(actions | Qt::CopyAction);
    qApp->removeEventFilter(this);
    // A drop on one of this program's own windows ends here (on X11 the pointer check below
    // says so too; elsewhere this is the only way to tell).
    const bool ownTarget = drag->target() != nullptr;
    // A target that speaks direct-save asks for its answer after the drop.
    if (result != Qt::IgnoreAction && folder->isEmpty()) {
        QElapsedTimer waited;
        waited.start();
        while (folder->isEmpty() && waited.elapsed() < kDirectSaveWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
    const dnd::PointerFacts pointer = dnd::pointerFacts();
    dnd::DropFacts facts;
    facts.cancelled = escaped_ || pointer.button1Held;
    facts.overOwnWindow = pointer.overOwnWindow || ownTarget;
    facts.chain = pointer.chain;
    facts.directSaveFolder = *folder;
    dragging_ = false;
    const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    dragEnded(dragList, facts, alt);
}

void SessionDragSource::dragEnded(const std::string& dragList, const dnd::DropFacts& facts,
                                  bool alt) {
    const dnd::DropDecision d = dnd::decideDropTarget(facts, dnd::desktopFolder());
    QString folder = d.folder;
    switch (d.kind) {
    case dnd::DropKind::Nothing:
        return;
    case dnd::DropKind::Taskbar:
        QApplication::alert(window_);
        hooks_.boxes().error(window_, kTaskbarDropText);
        return;
    case dnd::DropKind::Unrecognised: {
        hooks_.paneLine(d.chainText);
        const QString log = hooks_.saveLog();
        if (!hooks_.boxes().askYesNo(window_, unknownTargetQuestion(d.chainText, log)))
            return;
        folder = hooks_.pickFolder(window_);
        if (folder.isEmpty())
            return;
        if (!folder.endsWith('/'))
            folder += '/';
        break;
    }
    case dnd::DropKind::Download:
        // The desktop's folder may not exist yet on a fresh account.
        QDir().mkpath(folder);
        break;
    }
    debugTrace("Drop target folder: " + folder.toStdString());
    // The drag carries its items in the payload's text form; the download takes them as a list.
    std::vector<std::string> items = splitCommandItems(dragList).items;
    std::string target = QFile::encodeName(folder).toStdString();
    if (alt)
        hooks_.delayedCommand(cmd::DownloadThreaded{std::move(items), std::move(target)},
                              kDownloadDelayMs);
    else
        hooks_.delayedCommand(cmd::Download{std::move(items), std::move(target)}, kDownloadDelayMs);
}

} // namespace tandrel
