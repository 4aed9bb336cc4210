/*
 * Builds the window's drag source and drop target over its list and tree, turning the shared
 * context and the window's hooks into each one's own hooks. Both read the current folder and send
 * delayed commands through copies of the context. The drop target also asks the drag source
 * whether this window's own drag is running.
 */
#include "core/window/SessionDragDrop.h"

#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionDragSource.h"
#include "core/window/SessionDropTarget.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>

namespace tandrel {

SessionDragDrop::SessionDragDrop(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)) {
    const SessionContext& ctx = ctx_;
    // Capturing ctx by value gives each lambda its own copy of the context, not a reference back
    // to this object.
    auto currentPath = [ctx] { return ctx.currentPath(); };
    auto delayed = [ctx](const SessionCommand& c, int ms) { ctx.delayedCommand(c, ms); };

    SessionDragSource::Hooks out;
    out.currentPath = currentPath;
    out.selectedPaths = hooks.selectedPaths;
    out.delayedCommand = delayed;
    // The pointer is read at each call, so boxes replaced after construction are the ones used.
    out.boxes = [boxes = ctx.boxes] { return *boxes; };
    out.paneLine = [pane = ctx.pane](const QString& line) { pane->appendLine(line, Qt::black); };
    out.saveLog = [pane = ctx.pane] {
        const QString path = QString::fromStdString(workRoot() + "TANDREL.LOG");
        QFile log(path);
        // Replaces an older log: it describes the latest unknown target only.
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            log.write(pane->toPlainText().toUtf8() + '\n');
        // The path is returned even when the file could not be opened.
        return path;
    };
    out.pickFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, "Download to", QDir::homePath(),
                                                 QFileDialog::ShowDirsOnly);
    };
    out.offerDrag = hooks.offerDrag;
    drag_ = new SessionDragSource(ctx.window, ctx.list, ctx.tree, std::move(out));

    SessionDropTarget::Hooks in;
    in.currentPath = currentPath;
    // Reads drag_ when called; the source is made before the target, so the pointer is set by the
    // time any drag event arrives.
    in.dragging = [this] { return drag_->dragging(); };
    in.doCommand = ctx.doCommand;
    in.delayedCommand = delayed;
    in.sessionItemsDropped = hooks.sessionItemsDropped;
    drop_ = new SessionDropTarget(ctx.window, ctx.list, ctx.tree, std::move(in));
}

} // namespace tandrel
