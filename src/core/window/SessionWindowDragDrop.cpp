// The session window's part in drag and drop: its list and tree as drag sources and as drop
// targets, tied to the engine's commands and the window's boxes.

#include "core/engine/SessionControl.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/FxpSession.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionDragSource.h"
#include "core/window/SessionDropTarget.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace tandrel {

void SessionWindow::buildDragAndDrop() {
    auto currentPath = [this] { return engine_ ? engine_->currentPath() : std::string("/"); };
    auto delayed = [this](const std::string& c, int ms) { execDelayedCommand(c, ms, 1); };

    SessionDragSource::Hooks out;
    out.currentPath = currentPath;
    out.selectedPaths = [this] { return selectedPaths(); };
    out.delayedCommand = delayed;
    out.boxes = [this] { return boxes_; };
    out.paneLine = [this](const QString& line) { pane_->appendLine(line, Qt::black); };
    out.saveLog = [this] {
        const QString path = QString::fromStdString(workRoot() + "TANDREL.LOG");
        QFile log(path);
        // Replaces an older log: it describes the latest unknown target only.
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            log.write(pane_->toPlainText().toUtf8() + '\n');
        return path;
    };
    out.pickFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, "Download to", QDir::homePath(),
                                                 QFileDialog::ShowDirsOnly);
    };
    out.offerDrag = [this](const std::string& list) { return fxp_->offerDrag(list); };
    drag_ = new SessionDragSource(this, list_, tree_, std::move(out));

    SessionDropTarget::Hooks in;
    in.currentPath = currentPath;
    in.dragging = [this] { return drag_->dragging(); };
    in.doCommand = [this](const std::string& c) { return doCommand(c); };
    in.delayedCommand = delayed;
    in.sessionItemsDropped = [this](const core::SessionItemsDrag& d) { sessionItemsDropped(d); };
    drop_ = new SessionDropTarget(this, list_, tree_, std::move(in));
}

} // namespace tandrel
