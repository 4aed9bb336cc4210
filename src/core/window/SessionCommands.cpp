#include "core/window/SessionCommands.h"

#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/CommandRules.h"
#include "core/window/EditPrograms.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/ListingTexts.h"
#include "core/window/MessagePane.h"
#include "core/window/Navigator.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SearchWindow.h"
#include "core/window/SessionDragSource.h"
#include "core/window/SmallPrompts.h"
#include "core/window/SyncWizard.h"
#include "core/window/TransferWindows.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/Settings.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidgetItem>

namespace tandrel {

namespace {

constexpr int kReloadAfterRenameMs = 100;

std::string parentPathOf(const std::string& folder) {
    // "/a/b/" -> "/a/"
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string("/") : p.substr(0, slash + 1);
}

} // namespace

SessionCommands::SessionCommands(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {
    for (QWidget* w :
         {static_cast<QWidget*>(ctx_.list->detailsView()),
          static_cast<QWidget*>(ctx_.list->itemsView()), static_cast<QWidget*>(ctx_.tree)})
        w->installEventFilter(this);
    connect(ctx_.list, &FileListView::renameRequested, this, &SessionCommands::listItemEdited);
    connect(ctx_.tree, &FolderTree::renameRequested, this, &SessionCommands::treeNodeEdited);
    connect(ctx_.nav, &Navigator::openFilesRequested, this, &SessionCommands::openSelectedFiles);
}

std::vector<std::string> SessionCommands::selectedPaths() const {
    return selectedRemotePaths(*ctx_.list, ctx_.currentPath());
}

// The tree's commands act on the selected node as an entry of its parent folder: the session
// goes to that folder and selects the node's entry in the list. The folder is named, not
// reached with CDUP, so that a node other than the current folder cannot pick a namesake.
bool SessionCommands::selectTreeNodeInParent(QTreeWidgetItem** chosen) {
    QTreeWidgetItem* node = ctx_.tree->currentItem();
    if (!node || node == ctx_.tree->root())
        return false;
    ctx_.tree->treeTimer()->stop();
    const std::string name = FolderTree::nameOf(node);
    const std::string parent = parentPathOf(ctx_.tree->pathOf(node));
    if (chosen)
        *chosen = node;
    if (!ctx_.doCommand(cmd::ChangeDir{parent}))
        return false;
    const int row = ctx_.list->model()->rowOfName(name);
    if (row < 0)
        return false;
    ctx_.list->selectOnly(row);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening and transfers

void SessionCommands::openSelection() {
    ctx_.nav->listDoubleClick();
}

// Each selected file opens in its program; a folder or link among them opens nothing.
void SessionCommands::openSelectedFiles() {
    const std::vector<int> rows = ctx_.list->selectedRows();
    const FileListModel& model = *ctx_.list->model();
    for (int row : rows)
        if (model.rowAt(row).isFolder() || model.rowAt(row).isLink())
            return;
    const std::string folder = ctx_.currentPath();
    for (int row : rows) {
        const ListingRow& r = model.rowAt(row);
        if (!ctx_.doCommand(cmd::Edit{folder + r.name, {}, false}))
            return;
    }
}

void SessionCommands::editProgram(const Asked<EditProgramQuestion>& m) {
    const EditProgramQuestion* q = &m.question;
    std::vector<std::string> argv;
    if (q) {
        argv = desktopProgramFor(QString::fromStdString(q->localPath));
        if (argv.empty() &&
            ctx_.boxes->askYesNo(ctx_.window,
                                 QString::fromStdString("The file '" + q->remotePath +
                                                        "' is not associated with any program. "
                                                        "Would you like to open it with "
                                                        "Tandpeek?")))
            argv = {programPath(Program::Viewer), q->localPath};
    }
    if (m.reply)
        m.reply->answer(argv);
}

// The toolbar's Download: the tree's node when the tree has the focus; the direct download
// window for an empty folder; nothing for a list with no selection.
void SessionCommands::downloadButton() {
    if (ctx_.treeHasFocus()) {
        downloadTreeNode();
        return;
    }
    if (ctx_.list->model()->rowCount() == 0) {
        hooks_.getFileByName();
        return;
    }
    if (ctx_.list->selectedCount() > 0)
        hooks_.download(false);
}

void SessionCommands::downloadTreeNode() {
    if (selectTreeNodeInParent())
        hooks_.download(false);
}

void SessionCommands::runOnServer() {
    const std::vector<int> rows = ctx_.list->selectedRows();
    if (rows.size() != 1)
        return;
    // Built from the row's bytes: a name that is not UTF-8 would not survive a QString.
    ctx_.doCommand(cmd::Custom{"SITE EXEC " + ctx_.list->model()->rowAt(rows.front()).name});
}

// ---------------------------------------------------------------------------------------------
// New folder, delete, rename, properties

void SessionCommands::newFolder() {
    std::vector<std::string> taken;
    for (const ListingRow& r : ctx_.list->model()->listing()->rows())
        taken.push_back(r.name);
    const std::string name = uniqueName("New Folder", "", taken);
    if (!ctx_.doCommand(cmd::MakeFolder{name}) || !ctx_.doCommand(cmd::Reload{}))
        return;
    const int row = ctx_.list->model()->rowOfName(name);
    if (row < 0)
        return;
    ctx_.list->selectOnly(row);
    ctx_.list->startRename();
}

void SessionCommands::deleteSelectedItems() {
    const std::vector<int> rows = ctx_.list->selectedRows();
    if (rows.empty())
        return;
    const FileListModel& model = *ctx_.list->model();
    if (!ctx_.boxes->askYesNo(ctx_.window, QString::fromStdString(deleteQuestion(
                                               rows.size(), model.rowAt(rows.front()).name))))
        return;
    // The engine's folder, not the address box: text typed there and not yet gone to would
    // point the deletion at another folder.
    const std::string folder = ctx_.currentPath();
    std::vector<std::string> items;
    for (int row : rows) {
        const ListingRow& r = model.rowAt(row);
        items.push_back((r.isFolder() ? "D" : "F") + folder + r.name);
    }
    ctx_.doCommand(cmd::Delete{std::move(items)});
}

void SessionCommands::deleteTreeNode() {
    if (selectTreeNodeInParent())
        deleteSelectedItems();
}

void SessionCommands::renameSelectedItem() {
    ctx_.list->startRename();
}

void SessionCommands::renameTreeNode() {
    QTreeWidgetItem* node = ctx_.tree->currentItem();
    if (!node || node == ctx_.tree->root())
        return;
    ctx_.tree->setFocus();
    ctx_.tree->editItem(node, 0);
}

bool SessionCommands::forbiddenName(const QString& newName) {
    if (!containsForbiddenCharacter(newName.toStdString()))
        return false;
    ctx_.boxes->error(ctx_.window, QString::fromStdString(kForbiddenCharactersText));
    return true;
}

// The refusals are shared by the list and the tree.
void SessionCommands::renameInFolder(const std::string& oldName, const QString& newName) {
    const std::string name = newName.toStdString();
    // A name that is not UTF-8 is edited as its shown text; confirming that text unchanged is
    // the own name, taken like any other, though its bytes differ from the name's.
    const bool ownName =
        newName == QString::fromUtf8(oldName.data(), static_cast<qsizetype>(oldName.size()));
    if (const auto refusal = renameRefusal(
            oldName, name, ctx_.list->model()->countOfName(name) + (ownName ? 1 : 0))) {
        if (!refusal->empty())
            ctx_.boxes->error(ctx_.window, QString::fromStdString(*refusal));
        return;
    }
    ctx_.doCommand(cmd::Rename{oldName, trimmedText(name)});
    ctx_.delayedCommand(cmd::Reload{}, kReloadAfterRenameMs);
}

// The old name goes back to the server as the bytes it listed, never through the text the
// list shows (see FileListModel).
void SessionCommands::listItemEdited(const std::string& oldName, const QString& newName) {
    if (!forbiddenName(newName))
        renameInFolder(oldName, newName);
}

void SessionCommands::treeNodeEdited(const std::string& path, const std::string& oldName,
                                     const QString& newName) {
    if (path == "/" || forbiddenName(newName))
        return;
    // Renamed in its parent folder, where the list can tell whether the name is taken.
    const std::string parent = parentPathOf(path);
    ctx_.tree->treeTimer()->stop();
    if (ctx_.doCommand(cmd::ChangeDir{parent}))
        renameInFolder(oldName, newName);
}

void SessionCommands::propertiesOfSelection() {
    const std::vector<std::string> paths = selectedPaths();
    if (!paths.empty())
        ctx_.doCommand(propertiesCommand(paths));
}

void SessionCommands::treeNodeProperties(bool) {
    if (selectTreeNodeInParent())
        propertiesOfSelection();
}

// The tree's node is hidden as an entry of its parent folder, like every tree command.
void SessionCommands::hideItems() {
    if (ctx_.treeHasFocus() && !selectTreeNodeInParent())
        return;
    HideRequest request;
    for (int row : ctx_.list->selectedRows()) {
        const ListingRow& r = ctx_.list->model()->rowAt(row);
        request.items.push_back({r.name, r.isFolder() || r.isLink()});
    }
    if (!request.items.empty())
        hooks_.hide(request);
}

// ---------------------------------------------------------------------------------------------
// Keys of the list and the tree

bool SessionCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ctx_.tree)
            return treeKey(key);
        if (watched == ctx_.list->detailsView() || watched == ctx_.list->itemsView())
            return listKey(key);
    }
    return QObject::eventFilter(watched, event);
}

bool SessionCommands::listKey(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!ctx_.list->isEditing())
            deleteSelectedItems();
        return true;
    case Qt::Key_F2:
        if (ctx_.list->selectedCount() == 1)
            renameSelectedItem();
        return true;
    case Qt::Key_F5:
        ctx_.doCommand(cmd::Reload{});
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctx_.list->isEditing())
            return false;
        if (alt) {
            propertiesOfSelection();
        } else {
            openSelection();
        }
        return true;
    default:
        return false;
    }
}

bool SessionCommands::treeKey(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!ctx_.tree->treeEditing())
            deleteTreeNode();
        return true;
    case Qt::Key_F5:
        ctx_.doCommand(cmd::Reload{});
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alt && !ctx_.tree->treeEditing()) {
            treeNodeProperties(true);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tandrel
