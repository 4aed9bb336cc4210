/*
 * Carries out the search results' pop-up menu and double clicks: open, open containing folder,
 * download, run on server, delete, rename and properties. Each action reads the selected rows from
 * SearchResults, checks the searching callback and asks through the hooks' message boxes where
 * needed, then sends an engine command through hooks_.doCommand. Opening a folder hides the search
 * window and re-enables the session before changing directory. preparePopup runs before each popup
 * and shows or hides the actions by the object names buildPopup gave them.
 */
#include "core/window/SearchActions.h"

#include "core/window/CommandRules.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SearchResults.h"
#include "core/window/SearchRules.h"
#include "core/window/TransferWindows.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

namespace tandrel {

namespace {
// Delay before the session returns to the folder the address box showed before a rename.
constexpr int kBackToAddressMs = 100;
} // namespace

SearchActions::SearchActions(QWidget* window, const SearchHooks& hooks, SearchResults& results,
                             std::function<bool()> searching)
    : QObject(window), window_(window), hooks_(hooks), results_(results),
      searching_(std::move(searching)) {
    buildPopup();
    // The double click and the menu's Open share openSelected.
    QTreeWidget* list = results_.list();
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    connect(list, &QTreeWidget::itemChanged, this, &SearchActions::itemEdited);
    // Visibility is recomputed from the selection before each popup, shown at the click point
    // mapped from the viewport.
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        preparePopup();
        popup_->popup(list->viewport()->mapToGlobal(at));
    });
}

void SearchActions::leaveToFolder(const std::string& path) {
    window_->hide();
    // The hook is optional; without it the session is left as it is.
    if (hooks_.enableSession)
        hooks_.enableSession(true);
    hooks_.doCommand(cmd::ChangeDir{path});
}

void SearchActions::openSelected() {
    const std::vector<int> rows = results_.selectedRows();
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        const SearchMatch& m = results_.at(rows.front());
        // Refused while the search still runs; otherwise a Yes leaves the search for the row's own
        // path.
        if (m.row.isFolder() || m.row.isLink()) {
            const bool folder = m.row.isFolder();
            if (searching_()) {
                hooks_.boxes().error(window_, folder ? kOpenFolderWhileSearching
                                                     : kFollowLinkWhileSearching);
                return;
            }
            if (hooks_.boxes().askYesNo(window_,
                                        folder ? kOpenFolderQuestion : kFollowLinkQuestion))
                leaveToFolder(results_.pathOf(rows.front()));
            return;
        }
    }
    // editTheFiles: several rows open only when every one is a file.
    if (searching_()) {
        hooks_.boxes().error(window_, kEditWhileSearching);
        return;
    }
    // Any folder or link in a multi-row selection cancels the whole open, with no message.
    for (int row : rows) {
        const ListingRow& r = results_.at(row).row;
        if (r.isFolder() || r.isLink())
            return;
    }
    // The rows are copied first: a command pumps events, and the results may change meanwhile.
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(results_.pathOf(row));
    // Editing stops at the first path whose command fails; the earlier ones have already been
    // sent.
    for (const std::string& path : paths)
        if (!hooks_.doCommand(cmd::Edit{path, {}, true}))
            return;
}

void SearchActions::openContainingFolder() {
    const std::vector<int> rows = results_.selectedRows();
    if (rows.size() != 1)
        return;
    if (searching_()) {
        hooks_.boxes().error(window_, kOpenFolderWhileSearching);
        return;
    }
    // Unlike Open, this goes to the folder the result was found in, for a file as well as a
    // folder.
    if (hooks_.boxes().askYesNo(window_, kOpenFolderQuestion))
        leaveToFolder(results_.at(rows.front()).folder);
}

void SearchActions::downloadSelected() {
    const std::vector<int> rows = results_.selectedRows();
    if (rows.empty() || !hooks_.pickFolder)
        return;
    // Paths are collected before the folder is picked, from the selection at the time of the
    // click.
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(results_.pathOf(row));
    const QString folder = hooks_.pickFolder(window_);
    // A null string means the choice was cancelled and nothing is said; a blank one gets an error.
    if (folder.isNull())
        return;
    if (folder.trimmed().isEmpty()) {
        hooks_.boxes().error(window_, kCannotSaveToPath);
        return;
    }
    hooks_.doCommand(downloadCommand(paths, folder));
}

void SearchActions::runOnServer() {
    const std::vector<int> rows = results_.selectedRows();
    if (rows.size() != 1)
        return;
    const ListingRow& r = results_.at(rows.front()).row;
    // Links and files qualify; only the bare name is sent, e.g. "SITE EXEC run.sh", not its path.
    if (!r.isFolder())
        hooks_.doCommand(cmd::Custom{"SITE EXEC " + r.name});
}

void SearchActions::deleteSelected() {
    const std::vector<int> rows = results_.selectedRows();
    if (rows.empty())
        return;
    const std::string question = deleteQuestion(rows.size(), results_.at(rows.front()).row.name);
    if (!hooks_.boxes().askYesNo(window_, QString::fromStdString(question)))
        return;
    std::vector<std::string> items;
    // Each item is "D" or "F" followed by the whole path, e.g. "D/pub/old" for a folder.
    for (int row : rows)
        items.push_back((results_.at(row).row.isFolder() ? "D" : "F") + results_.pathOf(row));
    // The deleted entries leave the results: a result that is gone can only fail the next
    // action on it. What could not be deleted the engine says in the pane.
    results_.remove(rows);
    hooks_.doCommand(cmd::Delete{std::move(items)});
}

void SearchActions::propertiesOfSelected() {
    std::vector<std::string> paths;
    for (int row : results_.selectedRows())
        paths.push_back(results_.pathOf(row));
    if (!paths.empty())
        hooks_.doCommand(propertiesCommand(paths));
}

void SearchActions::editName() {
    // Editing starts only for a single selection; the new name arrives through itemChanged and
    // itemEdited.
    if (results_.selectedRows().size() == 1)
        results_.list()->editItem(results_.list()->currentItem(), 0);
}

void SearchActions::itemEdited(QTreeWidgetItem* item, int column) {
    // Changes made while the results are being filled, or to columns other than the name, are not
    // renames.
    if (results_.filling() || column != 0)
        return;
    renameResult(results_.list()->indexOfTopLevelItem(item), item->text(0));
}

void SearchActions::renameResult(int row, const QString& newName) {
    // The row is checked against the results, since indexOfTopLevelItem gives -1 for an item not
    // in the list.
    if (row < 0 || static_cast<std::size_t>(row) >= results_.all().size())
        return;
    const SearchMatch& m = results_.at(row);
    // Example: folder "/pub/", old "a.txt", new "b.txt" renames "/pub/a.txt" to "/pub/b.txt".
    const std::string oldName = m.row.name;
    const std::string name = newName.toStdString();
    auto restore = [&] { results_.restoreName(row, oldName); };
    // An unchanged or blank name puts the old name back in the list instead of renaming.
    if (name == oldName || newName.trimmed().isEmpty()) {
        restore();
        return;
    }
    if (containsForbiddenCharacter(name)) {
        hooks_.boxes().error(window_, kForbiddenCharactersText);
        restore();
        return;
    }
    // The address box text is saved so the session can return there once the rename is done.
    const std::string back = hooks_.addressText ? hooks_.addressText() : std::string();
    const std::string folder = m.folder;
    // The check for a name already in use below runs after this move into the result's folder.
    hooks_.doCommand(cmd::ChangeDir{folder});
    if (hooks_.sessionCountOfName && hooks_.sessionCountOfName(name) > 0) {
        hooks_.boxes().error(window_, QString::fromStdString(searchRenameTakenText(name)));
        restore();
    } else {
        // Whole paths: a command the session issues in between cannot point the rename at
        // another folder.
        hooks_.doCommand(cmd::Rename{folder + oldName, folder + name});
        // The row is found again by its place: commands pump events, the results may move.
        results_.renamed(folder, oldName, name);
    }
    // The return is delayed by kBackToAddressMs and skipped when the box was empty.
    if (!back.empty() && hooks_.delayedCommand)
        hooks_.delayedCommand(cmd::ChangeDir{back}, kBackToAddressMs);
}

// ---------------------------------------------------------------------------------------------
// The pop-up menu

void SearchActions::buildPopup() {
    popup_ = new QMenu(window_);
    popup_->setObjectName("resultsPopup");
    popup_->setSeparatorsCollapsible(true);
    auto add = [this](const char* name, const QString& text, std::function<void()> run) {
        QAction* a = popup_->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    add("openContainingFolderAction", "Open Containing Folder", [this] { openContainingFolder(); });
    QAction* open = add("openAction", "Open", [this] { openSelected(); });
    popup_->setDefaultAction(open);
    add("downloadAction", "Download...", [this] { downloadSelected(); });
    add("runOnServerAction", "Run on server side", [this] { runOnServer(); });
    popup_->addSeparator()->setObjectName("arrangeSeparator");
    QMenu* arrange = popup_->addMenu("Arrange Icons By");
    arrange->menuAction()->setObjectName("arrangeMenu");
    auto* group = new QActionGroup(arrange);
    // The order of these names must match SearchColumn, since the loop index is cast to it.
    const char* columns[] = {"Name", "Size", "Date", "Permissions", "Path"};
    for (int c = 0; c < 5; ++c) {
        QAction* a = arrange->addAction(columns[c]);
        a->setObjectName(QString("Arrange%1").arg(columns[c]));
        a->setCheckable(true);
        // The group makes the sort choices exclusive: one checked at a time.
        group->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, c] { results_.sortBy(static_cast<SearchColumn>(c)); });
    }
    popup_->addSeparator()->setObjectName("sendToSeparator");
    // Its items are the session's Send To targets; the session window fills it.
    sendTo_ = popup_->addMenu("Send To");
    sendTo_->menuAction()->setObjectName("sendToMenu");
    popup_->addSeparator()->setObjectName("clipboardSeparator");
    add("cutAction", "Cut", [this] {
        if (hooks_.copyItems)
            hooks_.copyItems(true);
    });
    add("copyAction", "Copy", [this] {
        if (hooks_.copyItems)
            hooks_.copyItems(false);
    });
    popup_->addSeparator()->setObjectName("renameSeparator");
    add("renameAction", "Rename", [this] { editName(); });
    add("deleteAction", "Delete", [this] { deleteSelected(); });
    popup_->addSeparator()->setObjectName("propertiesSeparator");
    add("propertiesAction", "Properties", [this] { propertiesOfSelected(); });
}

void SearchActions::preparePopup() {
    const std::vector<int> rows = results_.selectedRows();
    const bool one = rows.size() == 1;
    const bool any = !rows.empty();
    // Run on server needs one row that is not a folder; Arrange needs at least two results to
    // sort.
    const bool oneFile = one && !results_.at(rows.front()).row.isFolder();
    const std::pair<const char*, bool> shown[] = {{"openContainingFolderAction", one},
                                                  {"openAction", one},
                                                  {"downloadAction", any},
                                                  {"runOnServerAction", oneFile},
                                                  {"sendToMenu", any},
                                                  {"cutAction", any},
                                                  {"copyAction", any},
                                                  {"renameAction", one},
                                                  {"deleteAction", any},
                                                  {"propertiesAction", any},
                                                  {"arrangeMenu", results_.all().size() >= 2}};
    for (const auto& [name, visible] : shown)
        if (QAction* a = popup_->findChild<QAction*>(name))
            a->setVisible(visible);
}

} // namespace tandrel
