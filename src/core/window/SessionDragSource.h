#pragma once
// Dragging remote items out of the session window: the list's selection, or the tree's
// current folder. The drag hands no file to its target; when it ends, the window learns where
// it ended (a folder named by the target, the desktop, a panel, an unknown window) and
// downloads there itself. The drag also carries the items for other session windows.

#include "core/engine/SessionCommand.h"
#include "qtplatform/dnd/DropTargetResolver.h"
#include "qtplatform/windows/MessageBoxes.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tandrel {

class FileListView;
class FolderTree;

// The question asked for a target the window does not know.
QString unknownTargetQuestion(const QString& chainText, const QString& logPath);
extern const char kTaskbarDropText[];

class SessionDragSource : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::string()> currentPath;
        std::function<std::vector<std::string>()> selectedPaths;
        std::function<void(const SessionCommand& command, int afterMs)> delayedCommand;
        std::function<MessageBoxes()> boxes;
        std::function<void(const QString& line)> paneLine;
        // Saves the message pane to the log of unknown targets; returns the file's path.
        std::function<QString()> saveLog;
        std::function<QString(QWidget* parent)> pickFolder;
        // The token that lets the session the drag ends on start a copy of `dragList`.
        std::function<QByteArray(const std::string& dragList)> offerDrag;
    };
    SessionDragSource(QWidget* window, FileListView* list, FolderTree* tree, Hooks hooks);

    // True while this window's own drag runs: its drop targets ignore it.
    bool dragging() const { return dragging_; }

    Hooks& hooks() { return hooks_; }

    // Starts a drag of remote items (absolute paths), of the list's selection or of the
    // tree's folder.
    void startDrag(const std::vector<std::string>& paths);
    void startListDrag();
    void startTreeDrag();
    // What follows the end of a drag of `dragList` ("a|b>"): a download, a refusal, a
    // question, or nothing. `alt` asks for the threaded download.
    void dragEnded(const std::string& dragList, const dnd::DropFacts& facts, bool alt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runDrag(const std::string& dragList, const std::string& firstName,
                 Qt::DropActions actions);

    QWidget* window_;
    FileListView* list_;
    FolderTree* tree_;
    Hooks hooks_;
    bool dragging_ = false;
    bool escaped_ = false;
    QPoint pressAt_;
    bool pressed_ = false;
    int deferredRow_ = -1; // the selected row a press landed on, while several are selected
};

} // namespace tandrel
