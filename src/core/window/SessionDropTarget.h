#pragma once
// The session window as a drop target: local files dropped on the list or the tree are
// uploaded into the folder under the mouse (Shift moves them, Alt sends them to the transfer
// pool), items dragged out of another session window go to the server-to-server copy. While
// something is dragged over them the list and the tree scroll at their edges, and a tree
// node the mouse rests on opens.

#include "core/engine/SessionCommand.h"
#include "core/window/SessionItemsDrag.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <string>

class QDropEvent;
class QTimer;
class QWidget;
class QTreeWidgetItem;

namespace tandrel {

class FileListView;
class FolderTree;

class SessionDropTarget : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollStartMs = 500;

    struct Hooks {
        std::function<std::string()> currentPath;
        // True while the window's own drag runs.
        std::function<bool()> dragging;
        std::function<bool(const SessionCommand& command)> doCommand;
        std::function<void(const SessionCommand& command, int afterMs)> delayedCommand;
        std::function<void(const core::SessionItemsDrag& drag)> sessionItemsDropped;
    };
    SessionDropTarget(QWidget* window, FileListView* list, FolderTree* tree, Hooks hooks);

    QTimer* scrollTimer() const { return scrollie_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool accepts(const QDropEvent* e) const;
    void dragOver(QObject* watched, QDropEvent* e);
    void drop(QObject* watched, QDropEvent* e);
    void leave();
    void scrollieTimerTimer();
    bool overTree(QObject* watched) const;

    QWidget* window_;
    FileListView* list_;
    FolderTree* tree_;
    Hooks hooks_;
    QTimer* scrollie_ = nullptr;
    QPoint lastGlobal_;
    bool lastOverTree_ = false;
    QTreeWidgetItem* hovered_ = nullptr;
};

} // namespace tandrel
