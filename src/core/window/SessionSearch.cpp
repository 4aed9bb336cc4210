/*
 * Creates the session's search window and gives it everything it reaches through hooks: the engine
 * and its commands, the dialog boxes, a folder picker, copying and dragging. searchFrom then opens
 * the window on a remote folder chosen by where the request came from.
 */
#include "core/window/SessionSearch.h"

#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/SearchWindow.h"
#include "qtplatform/windows/MessageBoxes.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace tandrel {

SessionSearch::SessionSearch(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)) {
    const SessionContext& ctx = ctx_;
    SearchWindow::Hooks h;
    h.engine = ctx.engine;
    h.doCommand = ctx.doCommand;
    h.delayedCommand = ctx.delayedCommand;
    // Counts how many rows of the session's listing carry a given name.
    h.sessionCountOfName = [list = ctx.list](const std::string& name) {
        return list->model()->countOfName(name);
    };
    // The engine's folder rather than the address box, whose text may be a half-typed path.
    h.addressText = [engine = ctx.engine] {
        SessionControl* e = engine();
        return e ? e->currentPath() : std::string();
    };
    // The parts, not the whole window: disabling it would disable the search window, its
    // child, as well.
    h.enableSession = [window = ctx.window](bool on) {
        window->menuBar()->setEnabled(on);
        window->centralWidget()->setEnabled(on);
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            bar->setEnabled(on);
    };
    h.pickFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    // The boxes are copied out on each call, so the search window gets whatever the context holds
    // at that moment.
    h.boxes = [boxes = ctx.boxes] { return *boxes; };
    h.copyItems = std::move(hooks.copyItems);
    h.dragItems = std::move(hooks.dragItems);
    search_ = new SearchWindow(ctx.window, std::move(h));
}

void SessionSearch::searchFrom(Origin origin) {
    SessionControl* engine = ctx_.engine();
    // Nothing opens without a search window, without an engine, or while disconnected.
    if (!search_ || !engine || !ctx_.connected())
        return;
    std::string folder = engine->currentPath();
    // Guarantees a trailing slash; an empty path becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // The list pop-up, and the File menu while the tree lacks focus, use the selection. Example:
    // folder "/home/a/" with only the folder "docs" selected searches "/home/a/docs/". Two
    // selected rows or a selected file leave the current folder, as do the tree and the toolbar.
    const bool fromList =
        origin == Origin::ListPopup || (origin == Origin::FileMenu && !ctx_.treeHasFocus());
    if (fromList) {
        const std::vector<int> rows = ctx_.list->selectedRows();
        if (rows.size() == 1 && ctx_.list->model()->rowAt(rows.front()).isFolder())
            folder += ctx_.list->model()->rowAt(rows.front()).name + "/";
    }
    search_->search(folder);
}

} // namespace tandrel
