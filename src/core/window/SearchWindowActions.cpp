// What the search window does with its results: each action is an engine command the session
// window knows already. Opening a folder goes there in the session window and closes the
// search; everything else leaves the results where they are.

#include "core/window/CommandRules.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SearchWindow.h"
#include "core/window/TransferWindows.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

namespace tandrel {

namespace {
// Delay before the session is sent back to the folder its address showed, once a rename has moved
// it to a result's folder.
constexpr int kBackToAddressMs = 100;
} // namespace

// The tree's selectedItems come in no set row order, so the rows are sorted ascending;
// deleteSelected's binary search needs this order, and rows.front() is then the topmost selected
// row.
std::vector<int> SearchWindow::selectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows.push_back(list_->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<SearchMatch> SearchWindow::selectedMatches() const {
    std::vector<SearchMatch> matches;
    for (int row : selectedRows())
        matches.push_back(match(row));
    return matches;
}

// Each entry is "D" for a folder or "F" otherwise, then the full path: a file "a.txt" found in
// "/pub/" gives "F/pub/a.txt", the same form the session list builds for its clipboard and
// deletions.
std::vector<std::string> SearchWindow::selectedItems() const {
    std::vector<std::string> items;
    for (int row : selectedRows())
        items.push_back((match(row).row.isFolder() ? "D" : "F") + pathOf(row));
    return items;
}

std::string SearchWindow::pathOf(int row) const {
    const SearchMatch& m = match(row);
    return m.folder + m.row.name;
}

void SearchWindow::notAvailableYet(const QString& feature) {
    hooks_.boxes().inform(this, feature + " is not available yet in this version.");
}

// The search window hides before the session window is enabled again, and the session then goes to
// the path; nothing here clears the results.
void SearchWindow::leaveToFolder(const std::string& path) {
    hide();
    if (hooks_.enableSession)
        hooks_.enableSession(true);
    hooks_.doCommand(cmd::ChangeDir{path});
}

// A single folder or link asks first and then leaves for it in the session window. Any other
// selection goes to the editing path below. While the engine still searches, both paths refuse
// with an error.
void SearchWindow::openSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        const SearchMatch& m = match(rows.front());
        if (m.row.isFolder() || m.row.isLink()) {
            const bool folder = m.row.isFolder();
            if (searching_) {
                hooks_.boxes().error(this, folder ? kOpenFolderWhileSearching
                                                  : kFollowLinkWhileSearching);
                return;
            }
            if (hooks_.boxes().askYesNo(this, folder ? kOpenFolderQuestion : kFollowLinkQuestion))
                leaveToFolder(pathOf(rows.front()));
            return;
        }
    }
    // editTheFiles: several rows open only when every one is a file.
    if (searching_) {
        hooks_.boxes().error(this, kEditWhileSearching);
        return;
    }
    // A single folder or link among several rows cancels the whole open without a message.
    for (int row : rows) {
        const ListingRow& r = match(row).row;
        if (r.isFolder() || r.isLink())
            return;
    }
    // The rows are copied first: a command pumps events, and the results may change meanwhile.
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(pathOf(row));
    // The first Edit the engine refuses stops the loop, and the remaining files stay unopened.
    for (const std::string& path : paths)
        if (!hooks_.doCommand(cmd::Edit{path, {}, true}))
            return;
}

// Only a single selection is handled, and the session goes to the folder where the match was
// found, not into the match.
void SearchWindow::openContainingFolder() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    if (searching_) {
        hooks_.boxes().error(this, kOpenFolderWhileSearching);
        return;
    }
    if (hooks_.boxes().askYesNo(this, kOpenFolderQuestion))
        leaveToFolder(match(rows.front()).folder);
}

// The paths are gathered before the folder is asked for. A null answer ends quietly, while an
// answer made only of spaces gets an error.
void SearchWindow::downloadSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !hooks_.pickFolder)
        return;
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(pathOf(row));
    const QString folder = hooks_.pickFolder(this);
    if (folder.isNull())
        return;
    if (folder.trimmed().isEmpty()) {
        hooks_.boxes().error(this, kCannotSaveToPath);
        return;
    }
    hooks_.doCommand(downloadCommand(paths, folder));
}

// Only a single selected row that is not a folder runs, and the command carries the entry's bare
// name.
void SearchWindow::runOnServer() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const ListingRow& r = match(rows.front()).row;
    if (!r.isFolder())
        hooks_.doCommand(cmd::Custom{"SITE EXEC " + r.name});
}

// The delete items are built while the row numbers still point into results_, before the results
// are trimmed.
void SearchWindow::deleteSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    const std::string question = deleteQuestion(rows.size(), match(rows.front()).row.name);
    if (!hooks_.boxes().askYesNo(this, QString::fromStdString(question)))
        return;
    std::vector<std::string> items;
    for (int row : rows)
        items.push_back((match(row).row.isFolder() ? "D" : "F") + pathOf(row));
    // The deleted entries leave the results: a result that is gone can only fail the next
    // action on it. What could not be deleted the engine says in the pane.
    std::vector<SearchMatch> kept;
    // Because rows is sorted, binary_search finds the deleted indices: with results 0 to 4 and
    // rows {1, 3}, the rows 0, 2 and 4 are kept.
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (!std::binary_search(rows.begin(), rows.end(), static_cast<int>(i)))
            kept.push_back(results_[i]);
    // The list and the count label show the trimmed results before the Delete command runs.
    results_ = std::move(kept);
    rebuildRows();
    resultsLabel_->setText(QString::fromStdString(searchFoundText(results_.size())));
    hooks_.doCommand(cmd::Delete{std::move(items)});
}

void SearchWindow::propertiesOfSelected() {
    std::vector<std::string> paths;
    for (int row : selectedRows())
        paths.push_back(pathOf(row));
    if (!paths.empty())
        hooks_.doCommand(propertiesCommand(paths));
}

// While filling_ is set, the code itself is writing item text, so those writes are not taken as
// renames; only column 0, the name, renames.
void SearchWindow::itemEdited(QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0)
        return;
    renameResult(list_->indexOfTopLevelItem(item), item->text(0));
}

// A row out of range is ignored. An unchanged or blank name, a forbidden character or a name
// already taken puts the old text back in the list.
void SearchWindow::renameResult(int row, const QString& newName) {
    if (row < 0 || static_cast<std::size_t>(row) >= results_.size())
        return;
    const SearchMatch& m = match(row);
    const std::string oldName = m.row.name;
    const std::string name = newName.toStdString();
    // restore sets filling_ around its write so that itemEdited ignores it. It uses the copied
    // oldName, which stays valid even if results_ changes.
    auto restore = [&] {
        filling_ = true;
        if (QTreeWidgetItem* item = list_->topLevelItem(row))
            item->setText(0, QString::fromStdString(oldName));
        filling_ = false;
    };
    if (name == oldName || newName.trimmed().isEmpty()) {
        restore();
        return;
    }
    if (containsForbiddenCharacter(name)) {
        hooks_.boxes().error(this, kForbiddenCharactersText);
        restore();
        return;
    }
    // The session's address is read before the ChangeDir so the session can return there
    // afterwards; it is empty when there is no hook.
    const std::string back = hooks_.addressText ? hooks_.addressText() : std::string();
    const std::string folder = m.folder;
    // The session goes to the match's folder so that sessionCountOfName counts names in that
    // folder's listing.
    hooks_.doCommand(cmd::ChangeDir{folder});
    if (hooks_.sessionCountOfName && hooks_.sessionCountOfName(name) > 0) {
        hooks_.boxes().error(this, QString::fromStdString(searchRenameTakenText(name)));
        restore();
    } else {
        // Whole paths: a command the session issues in between cannot point the rename at
        // another folder.
        hooks_.doCommand(cmd::Rename{folder + oldName, folder + name});
        // The row is found again by its place: commands pump events, the results may move.
        for (SearchMatch& r : results_)
            if (r.folder == folder && r.row.name == oldName) {
                r.row.name = name;
                break;
            }
    }
    // The return to the earlier address is queued with a delay rather than run at once, and
    // nothing is queued when no address was read.
    if (!back.empty() && hooks_.delayedCommand)
        hooks_.delayedCommand(cmd::ChangeDir{back}, kBackToAddressMs);
}

// ---------------------------------------------------------------------------------------------
// The pop-up menu

void SearchWindow::buildPopup() {
    // Each action carries an object name, and preparePopup finds it by that name to show or hide
    // it. Collapsible separators keep hidden runs from leaving doubled lines.
    popup_ = new QMenu(this);
    popup_->setObjectName("resultsPopup");
    popup_->setSeparatorsCollapsible(true);
    // The lambda is connected with this as its context, so each connection ends when the window is
    // destroyed.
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
    // The group makes the five Arrange items exclusive. The index c is cast to SearchColumn, so
    // the array must keep that enum's order.
    auto* group = new QActionGroup(arrange);
    const char* columns[] = {"Name", "Size", "Date", "Permissions", "Path"};
    for (int c = 0; c < 5; ++c) {
        QAction* a = arrange->addAction(columns[c]);
        a->setObjectName(QString("Arrange%1").arg(columns[c]));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, c] { sortBy(static_cast<SearchColumn>(c)); });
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
    // Rename opens the name column of the current item for editing, only when exactly one row is
    // selected; itemEdited receives the result.
    add("renameAction", "Rename", [this] {
        if (selectedRows().size() == 1)
            list_->editItem(list_->currentItem(), 0);
    });
    add("deleteAction", "Delete", [this] { deleteSelected(); });
    popup_->addSeparator()->setObjectName("propertiesSeparator");
    add("propertiesAction", "Properties", [this] { propertiesOfSelected(); });
}

// Runs before the menu is shown. With two files selected, for example, Open Containing Folder,
// Open, Run on server and Rename are hidden, while Download, Send To, Cut, Copy, Delete and
// Properties stay visible. Arrange appears only when there are at least two results.
void SearchWindow::preparePopup() {
    const std::vector<int> rows = selectedRows();
    const bool one = rows.size() == 1;
    const bool any = !rows.empty();
    // A link counts as a file here; only folders are excluded.
    const bool oneFile = one && !match(rows.front()).row.isFolder();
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
                                                  {"arrangeMenu", results_.size() >= 2}};
    for (const auto& [name, visible] : shown)
        if (QAction* a = popup_->findChild<QAction*>(name))
            a->setVisible(visible);
}

} // namespace tandrel
