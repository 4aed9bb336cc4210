/*
 * Builds the synchronisation wizard once, in the constructor, and gives it what it needs from the
 * session: the shared command path, a stop for the current engine, the host name, error boxes and
 * the names to synchronise. synchronise opens the wizard for the folder tree when the tree has the
 * focus and for the list otherwise. The wizard then calls back into syncNames to learn which
 * entries it works on.
 */
#include "core/window/SessionSync.h"

#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/SyncWizard.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/HostInfo.h"

#include <QMainWindow>

namespace tandrel {

SessionSync::SessionSync(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {
    SyncWizard::Hooks h;
    h.doCommand = ctx_.doCommand;
    // The engine is fetched each time a stop is asked for, not captured here, so a stop with no
    // engine running does nothing.
    h.interrupt = [engine = ctx_.engine](StopWord word) {
        if (SessionControl* e = engine())
            e->stop(word);
    };
    h.names = [this](bool fromTree) { return syncNames(fromTree); };
    h.hostName = [host = ctx_.host] { return host->get().host; };
    h.errorBox = [boxes = ctx_.boxes](QWidget* owner, const QString& text) {
        boxes->error(owner, text);
    };
    sync_ = new SyncWizard(ctx_.window, std::move(h));
}

void SessionSync::synchronise() {
    sync_->open(ctx_.treeHasFocus());
}

// The tree's node stands for its entry in the parent folder, like the tree's other commands.
std::vector<std::string> SessionSync::syncNames(bool fromTree) {
    if (fromTree)
        hooks_.selectTreeNodeInParent();
    const FileListModel& model = *ctx_.list->model();
    std::vector<int> rows = ctx_.list->selectedRows();
    // With no row selected every row counts, so an empty selection synchronises the whole folder
    // shown; an empty list gives no names.
    if (rows.empty())
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(row);
    std::vector<std::string> names;
    for (int row : rows)
        names.push_back(model.rowAt(row).name);
    return names;
}

} // namespace tandrel
