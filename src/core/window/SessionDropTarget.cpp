/*
 * Lets the session window's list and tree take drops of local files or of items dragged from
 * another process's session window, and turns each drop into engine commands. While a drag hovers,
 * the row or node under the pointer is kept selected, the tree's timer opens a resting node, and a
 * scroll timer works from the last pointer position that dragOver stored. A drop of local files
 * changes the engine to the destination folder and, only if that succeeds, queues the upload.
 */
#include "core/window/SessionDropTarget.h"

#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "qtplatform/dnd/ClipboardFormats.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <optional>
#include <unistd.h>

namespace tandrel {

namespace {

// The pause between the change of folder and the upload that follows it.
constexpr int kUploadDelayMs = 100;
constexpr int kScrollEdge = 40;
constexpr int kScrollPixels = 10;
constexpr int kScrollStepMs = 50;
constexpr int kScrollFastestMs = 50;

// Another window's items, decoded from the payload; a payload that does not decode, or that
// carries this process's id, is treated as absent, so a drag this process started never counts
// here.
std::optional<core::SessionItemsDrag> otherSessionItems(const QMimeData* data) {
    if (!data || !data->hasFormat(core::kSessionItemsMime))
        return std::nullopt;
    auto drag = core::decodeSessionItems(data->data(core::kSessionItemsMime));
    if (!drag || drag->sourcePid == static_cast<qint64>(getpid()))
        return std::nullopt;
    return drag;
}

} // namespace

SessionDropTarget::SessionDropTarget(QWidget* window, FileListView* list, FolderTree* tree,
                                     Hooks hooks)
    : QObject(window), window_(window), list_(list), tree_(tree), hooks_(std::move(hooks)) {
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_->detailsView()),
                                    static_cast<QAbstractItemView*>(list_->itemsView()),
                                    static_cast<QAbstractItemView*>(tree_)}) {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
    scrollie_ = new QTimer(this);
    scrollie_->setInterval(kScrollStartMs);
    connect(scrollie_, &QTimer::timeout, this, &SessionDropTarget::scrollieTimerTimer);
}

bool SessionDropTarget::overTree(QObject* watched) const {
    return watched == tree_->viewport();
}

bool SessionDropTarget::accepts(const QDropEvent* e) const {
    if (hooks_.dragging && hooks_.dragging())
        return false;
    return dnd::localFilesOf(e->mimeData()).has_value() ||
           otherSessionItems(e->mimeData()).has_value();
}

bool SessionDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!accepts(e)) {
            e->ignore();
            return true;
        }
        if (event->type() == QEvent::DragEnter)
            window_->activateWindow();
        dragOver(watched, e);
        return true;
    }
    case QEvent::DragLeave:
        leave();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // leave() runs before the check, so the scroll and tree timers stop on every drop,
        // accepted or not.
        leave();
        if (!accepts(e)) {
            e->ignore();
            return true;
        }
        drop(watched, e);
        return true;
    }
    default:
        return false;
    }
}

void SessionDropTarget::dragOver(QObject* watched, QDropEvent* e) {
    // QTimer::start restarts a running timer, so starting it on every move would keep pushing its
    // next tick back.
    if (!scrollie_->isActive())
        scrollie_->start();
    auto* viewport = static_cast<QWidget*>(watched);
    lastGlobal_ = viewport->mapToGlobal(e->position().toPoint());
    lastOverTree_ = overTree(watched);
    if (lastOverTree_) {
        // Resting on a node opens it after the tree's delay; moving within it does not restart
        // the wait.
        QTreeWidgetItem* node = tree_->itemAt(e->position().toPoint());
        if (node && node != hovered_) {
            hovered_ = node;
            tree_->setFocus();
            // A node that is already current is not made current again, and its open timer is not
            // restarted.
            if (node != tree_->currentItem()) {
                tree_->setCurrentItem(node);
                tree_->treeTimer()->start();
            }
        }
    } else {
        hovered_ = nullptr;
        tree_->treeTimer()->stop();
        QAbstractItemView* view = list_->currentView();
        view->setFocus();
        const QModelIndex at = view->indexAt(e->position().toPoint());
        const int row = at.isValid() ? at.row() : -1;
        // The selection mirrors the target: a folder row alone, or no row (-1) elsewhere. The
        // check skips the call when that is already so, e.g. row 3 is a folder and only row 3 is
        // selected.
        const bool folder = row >= 0 && list_->model()->rowAt(row).isFolder();
        const std::vector<int> selected = list_->selectedRows();
        const bool already = folder ? selected == std::vector<int>{row} : selected.empty();
        if (!already)
            list_->selectOnly(folder ? row : -1);
    }
    const bool move =
        (e->modifiers() & Qt::ShiftModifier) && !(e->modifiers() & Qt::ControlModifier);
    e->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
}

void SessionDropTarget::leave() {
    scrollie_->stop();
    scrollie_->setInterval(kScrollStartMs);
    tree_->treeTimer()->stop();
    hovered_ = nullptr;
}

void SessionDropTarget::drop(QObject* watched, QDropEvent* e) {
    window_->activateWindow();
    // Another session's items are always taken as a copy; the payload is copied out and reaches
    // the hook on the next event-loop turn, after the drop event has returned.
    if (const auto items = otherSessionItems(e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        const core::SessionItemsDrag drag = *items;
        QTimer::singleShot(0, this, [this, drag] {
            if (hooks_.sessionItemsDropped)
                hooks_.sessionItemsDropped(drag);
        });
        return;
    }
    const auto files = dnd::localFilesOf(e->mimeData());
    // The current folder is made to end in a slash: "/pub" becomes "/pub/", and an empty path
    // becomes "/".
    std::string folder = hooks_.currentPath();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string destination = folder;
    const QPoint at = e->position().toPoint();
    if (overTree(watched)) {
        // The node under the mouse, even when the tree has not opened it yet.
        if (QTreeWidgetItem* node = tree_->itemAt(at))
            destination = tree_->pathOf(node);
    } else {
        const QModelIndex index = list_->currentView()->indexAt(at);
        // A folder row under the pointer becomes the destination, e.g. "/pub/" and "docs" give
        // "/pub/docs/"; a file row or empty space keeps the current folder.
        if (index.isValid() && list_->model()->rowAt(index.row()).isFolder())
            destination = folder + list_->model()->rowAt(index.row()).name + "/";
    }
    std::vector<std::string> items;
    for (const QString& p : files->paths)
        items.push_back(QFile::encodeName(p).toStdString());
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool move = (mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier);
    // Upload takes a copy of items because the later branches may still move them. Alt wins over
    // Shift, so Alt+Shift gives the threaded upload.
    SessionCommand upload = cmd::Upload{items};
    if (mods & Qt::AltModifier)
        upload = cmd::UploadThreaded{std::move(items)};
    else if (move)
        upload = cmd::CutPaste{std::move(items)};
    e->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
    // The file manager waits for the drop to finish: the commands follow once it has.
    QTimer::singleShot(0, this, [this, destination, upload] {
        // The upload is queued only once the engine has changed to the destination; an ended
        // engine returns false and nothing is sent.
        if (!hooks_.doCommand(cmd::ChangeDir{destination}))
            return;
        hooks_.delayedCommand(upload, kUploadDelayMs);
    });
}

void SessionDropTarget::scrollieTimerTimer() {
    bool scrolled = false;
    // The list scrolls 10 pixels when the pointer is within 40 of an edge: in a viewport 300 high,
    // y = 270 is past 260 and scrolls down.
    if (!lastOverTree_) {
        QAbstractItemView* view = list_->currentView();
        QScrollBar* bar = view->verticalScrollBar();
        const QPoint p = view->viewport()->mapFromGlobal(lastGlobal_);
        const int before = bar->value();
        if (p.y() > view->viewport()->height() - kScrollEdge)
            bar->setValue(before + kScrollPixels);
        else if (p.y() < kScrollEdge)
            bar->setValue(before - kScrollPixels);
        scrolled = bar->value() != before;
    } else if (tree_->viewport()->mapFromGlobal(lastGlobal_).y() < kScrollEdge) {
        // The tree only scrolls up, a node at a time.
        QTreeWidgetItem* top = tree_->itemAt(5, 5);
        // The node above the top one is brought into view; stopping the tree's timer drops the
        // pending open of the hovered node while scrolling.
        if (QTreeWidgetItem* previous = top ? tree_->itemAbove(top) : nullptr) {
            tree_->treeTimer()->stop();
            tree_->scrollToItem(previous);
            scrolled = true;
        }
    }
    // Without scrolling, the interval goes back to its start. While scrolling it shortens by 50 ms
    // per tick as long as it is above 98: for example 150, then 100, then 50, where it stays.
    if (!scrolled)
        scrollie_->setInterval(kScrollStartMs);
    else if (scrollie_->interval() > 98)
        scrollie_->setInterval(std::max(kScrollFastestMs, scrollie_->interval() - kScrollStepMs));
}

} // namespace tandrel
