// What the session window's menu items, toolbar buttons and keys do: each ends in one or a few
// engine commands, or opens the window that asks what the command needs.

#include "core/engine/CommandArgs.h"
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
#include "core/window/SessionWindow.h"
#include "core/window/SmallPrompts.h"
#include "core/window/SyncWizard.h"
#include "core/window/TransferWindows.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/PlainHandOver.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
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

std::vector<std::string> SessionWindow::selectedPaths() const {
    return selectedRemotePaths(*list_, engine_ ? engine_->currentPath() : std::string("/"));
}

bool SessionWindow::treeHasFocus() const {
    return tree_->isVisible() && tree_->hasFocus();
}

void SessionWindow::notAvailableYet(const QString& feature) {
    boxes_.inform(this, feature + " is not available yet in this version.");
}

// The tree's commands act on the selected node as an entry of its parent folder: the session
// goes to that folder and selects the node's entry in the list. The folder is named, not
// reached with CDUP, so that a node other than the current folder cannot pick a namesake.
bool SessionWindow::selectTreeNodeInParent(QTreeWidgetItem** chosen) {
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node || node == tree_->root())
        return false;
    tree_->treeTimer()->stop();
    const std::string name = FolderTree::nameOf(node);
    const std::string parent = parentPathOf(tree_->pathOf(node));
    if (chosen)
        *chosen = node;
    if (!doCommand("CWD " + parent))
        return false;
    const int row = list_->rowOfName(name);
    if (row < 0)
        return false;
    list_->selectOnly(row);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening, searching, transfers

void SessionWindow::openSelection() {
    nav_->listDoubleClick();
}

// Each selected file opens in its program; a folder or link among them opens nothing.
void SessionWindow::openSelectedFiles() {
    const std::vector<int> rows = list_->selectedRows();
    const FileListModel& model = *list_->model();
    for (int row : rows)
        if (model.rowAt(row).isFolder() || model.rowAt(row).isLink())
            return;
    const std::string folder = engine_ ? engine_->currentPath() : std::string("/");
    for (int row : rows) {
        const ListingRow& r = model.rowAt(row);
        if (!doCommand("-EDT" + joinCommandItems({folder + r.name, listingDateText(r.time)})))
            return;
    }
}

void SessionWindow::editProgram(const WindowMessage& m) {
    const auto* q = std::any_cast<EditProgramQuestion>(&m.payload);
    std::vector<std::string> argv;
    if (q) {
        argv = desktopProgramFor(QString::fromStdString(q->localPath));
        if (argv.empty() &&
            boxes_.askYesNo(this, QString::fromStdString("The file '" + q->remotePath +
                                                         "' is not associated with any program. "
                                                         "Would you like to open it with "
                                                         "Tandpeek?")))
            argv = {programPath(Program::Viewer), q->localPath};
    }
    if (m.reply)
        m.reply->answer(argv);
}

void SessionWindow::buildSearchWindow() {
    SearchWindow::Hooks hooks;
    hooks.engine = [this] { return engine_; };
    hooks.doCommand = [this](const std::string& c) { return doCommand(c); };
    hooks.delayedCommand = [this](const std::string& c, int ms) { execDelayedCommand(c, ms, 1); };
    hooks.sessionCountOfName = [this](const std::string& name) { return list_->countOfName(name); };
    // The engine's folder rather than the address box, whose text may be a half-typed path.
    hooks.addressText = [this] { return engine_ ? engine_->currentPath() : std::string(); };
    // The parts, not the whole window: disabling it would disable the search window, its
    // child, as well.
    hooks.enableSession = [this](bool on) {
        menuBar()->setEnabled(on);
        centralWidget()->setEnabled(on);
        for (QToolBar* bar : findChildren<QToolBar*>())
            bar->setEnabled(on);
    };
    hooks.pickFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    hooks.boxes = [this] { return boxes_; };
    hooks.copyItems = [this](bool cut) { copyItems(cut); };
    hooks.dragItems = [this](const std::vector<std::string>& paths) { drag_->startDrag(paths); };
    search_ = new SearchWindow(this, std::move(hooks));
}

// The menus of the list and the File menu search the selected folder; the tree's menu and the
// toolbar search the session's folder.
void SessionWindow::searchFrom(SearchOrigin origin) {
    if (!search_ || !engine_ || !connectedNow())
        return;
    std::string folder = engine_->currentPath();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const bool fromList =
        origin == SearchOrigin::ListPopup || (origin == SearchOrigin::FileMenu && !treeHasFocus());
    if (fromList) {
        const std::vector<int> rows = list_->selectedRows();
        if (rows.size() == 1 && list_->model()->rowAt(rows.front()).isFolder())
            folder += list_->model()->rowAt(rows.front()).name + "/";
    }
    search_->search(folder);
}

void SessionWindow::synchronise() {
    sync_->open(treeHasFocus());
}

// The tree's node stands for its entry in the parent folder, like the tree's other commands.
std::vector<std::string> SessionWindow::syncNames(bool fromTree) {
    if (fromTree)
        selectTreeNodeInParent();
    const FileListModel& model = *list_->model();
    std::vector<int> rows = list_->selectedRows();
    if (rows.empty())
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(row);
    std::vector<std::string> names;
    for (int row : rows)
        names.push_back(model.rowAt(row).name);
    return names;
}

void SessionWindow::downloadSelection(bool threaded) {
    transfers_->download(threaded);
}

// The toolbar's Download: the tree's node when the tree has the focus; the direct download
// window for an empty folder; nothing for a list with no selection.
void SessionWindow::downloadButton() {
    if (treeHasFocus()) {
        downloadTreeNode();
        return;
    }
    if (list_->model()->rowCount() == 0) {
        getFileByName();
        return;
    }
    if (list_->selectedCount() > 0)
        downloadSelection(false);
}

void SessionWindow::downloadTreeNode() {
    if (selectTreeNodeInParent())
        downloadSelection(false);
}

void SessionWindow::uploadFiles(bool threaded) {
    transfers_->upload(threaded);
}

void SessionWindow::runOnServer() {
    const std::vector<int> rows = list_->selectedRows();
    if (rows.size() != 1)
        return;
    // Built from the row's bytes: a name that is not UTF-8 would not survive a QString.
    doCommand("CUSTSITE EXEC " + list_->model()->rowAt(rows.front()).name);
}

void SessionWindow::execCustomCommand(const QString& text) {
    doCommand("CUST" + text.toStdString());
}

// ---------------------------------------------------------------------------------------------
// New folder, delete, rename, properties

void SessionWindow::newFolder() {
    std::vector<std::string> taken;
    for (const ListingRow& r : list_->model()->listing()->rows())
        taken.push_back(r.name);
    const std::string name = uniqueName("New Folder", "", taken);
    if (!doCommand("MKD " + name) || !doCommand("RELO"))
        return;
    const int row = list_->rowOfName(name);
    if (row < 0)
        return;
    list_->selectOnly(row);
    list_->startRename();
}

void SessionWindow::deleteSelectedItems() {
    const std::vector<int> rows = list_->selectedRows();
    if (rows.empty())
        return;
    const FileListModel& model = *list_->model();
    if (!boxes_.askYesNo(this, QString::fromStdString(
                                   deleteQuestion(rows.size(), model.rowAt(rows.front()).name))))
        return;
    // The engine's folder, not the address box: text typed there and not yet gone to would
    // point the deletion at another folder.
    const std::string folder = engine_ ? engine_->currentPath() : std::string("/");
    std::vector<std::string> items;
    for (int row : rows) {
        const ListingRow& r = model.rowAt(row);
        items.push_back((r.isFolder() ? "D" : "F") + folder + r.name);
    }
    doCommand("DELE" + joinCommandItems(items));
}

void SessionWindow::deleteTreeNode() {
    if (selectTreeNodeInParent())
        deleteSelectedItems();
}

void SessionWindow::renameSelectedItem() {
    list_->startRename();
}

void SessionWindow::renameTreeNode() {
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node || node == tree_->root())
        return;
    tree_->setFocus();
    tree_->editItem(node, 0);
}

// The refusals shared by the list and the tree; true when the rename must not go ahead (the
// user has been told why).
bool SessionWindow::renameRefused(const std::string& oldName, const QString& newName) {
    const std::string name = newName.toStdString();
    // A name that is not UTF-8 is edited as its shown text; confirming that text unchanged is
    // the own name, taken like any other, though its bytes differ from the name's.
    const bool ownName =
        newName == QString::fromUtf8(oldName.data(), static_cast<qsizetype>(oldName.size()));
    if (const auto refusal =
            renameRefusal(oldName, name, list_->countOfName(name) + (ownName ? 1 : 0))) {
        if (!refusal->empty())
            boxes_.error(this, QString::fromStdString(*refusal));
        return true;
    }
    return false;
}

// The old name goes back to the server as the bytes it listed, never through the text the
// list shows (see FileListModel).
void SessionWindow::listItemEdited(const std::string& oldName, const QString& newName) {
    if (containsForbiddenCharacter(newName.toStdString())) {
        boxes_.error(this, QString::fromStdString(kForbiddenCharactersText));
        return;
    }
    if (renameRefused(oldName, newName))
        return;
    doCommand("REN " + joinCommandItems({oldName, newName.toStdString()}));
    execDelayedCommand("RELO", kReloadAfterRenameMs, 1);
}

void SessionWindow::treeNodeEdited(const std::string& path, const std::string& oldName,
                                   const QString& newName) {
    if (path == "/")
        return;
    if (containsForbiddenCharacter(newName.toStdString())) {
        boxes_.error(this, QString::fromStdString(kForbiddenCharactersText));
        return;
    }
    // Renamed in its parent folder, where the list can tell whether the name is taken.
    const std::string parent = parentPathOf(path);
    tree_->treeTimer()->stop();
    if (!doCommand("CWD " + parent))
        return;
    if (renameRefused(oldName, newName))
        return;
    doCommand("REN " + joinCommandItems({oldName, newName.toStdString()}));
    execDelayedCommand("RELO", kReloadAfterRenameMs, 1);
}

void SessionWindow::propertiesOfSelection() {
    const std::vector<std::string> paths = selectedPaths();
    if (!paths.empty())
        doCommand(propertiesCommand(paths));
}

void SessionWindow::treeNodeProperties(bool) {
    if (selectTreeNodeInParent())
        propertiesOfSelection();
}

// ---------------------------------------------------------------------------------------------
// Selection

void SessionWindow::selectAll() {
    list_->selectAllRows();
}

void SessionWindow::invertSelection() {
    list_->invertSelection();
}

// ---------------------------------------------------------------------------------------------
// Small prompts

void SessionWindow::executeCommand() {
    prompts_->executeCommand();
}

void SessionWindow::getFileByName() {
    prompts_->getFile();
}

void SessionWindow::putFileByName() {
    prompts_->putFile();
}

// The tree's node is hidden as an entry of its parent folder, like every tree command.
void SessionWindow::hideItems() {
    if (treeHasFocus() && !selectTreeNodeInParent())
        return;
    HideRequest request;
    for (int row : list_->selectedRows()) {
        const ListingRow& r = list_->model()->rowAt(row);
        request.items.push_back({r.name, r.isFolder() || r.isLink()});
    }
    if (!request.items.empty())
        prompts_->hide(request);
}

void SessionWindow::showHiddenItems() {
    prompts_->showHiddenItems();
}

void SessionWindow::connectionOptions() {
    prompts_->connectionOptions();
}

// ---------------------------------------------------------------------------------------------
// Sessions

void SessionWindow::newSession() {
    const ThostInfo h = host_.get();
    try {
        storePlainHandOver({h.host, std::to_string(h.port), h.username, h.password,
                            engine_ ? engine_->currentPath() : h.initialDir});
    } catch (const std::exception& e) {
        boxes_.error(this, QString("The new session could not be prepared:\n%1").arg(e.what()));
        return;
    }
    const QString program = QString::fromStdString(programPath(Program::Core));
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("START")});
    if (!process.startDetached()) {
        // Left in the slot, the connection would open in whichever session starts next.
        clearStoredHandOver();
        boxes_.error(this, QString("The session program could not be started:\n%1\n\n%2")
                               .arg(program, process.errorString()));
        return;
    }
    pane_->appendOwnLine("New session successfully opened.");
}

bool SessionWindow::connectedNow() const {
    return engine_ && engine_->connected() && !engine_->ended();
}

void SessionWindow::askReconnect() {
    if (closing_ || !engine_)
        return;
    if (engine_->ended()) {
        reconnect();
        return;
    }
    if (connectedNow()) {
        if (!boxes_.askYesNo(this, kReconnectQuestion))
            return;
        enableToolbar(false);
        pane_->appendOwnLine("Reconnecting to server (user request)");
        doCommand("DISC");
    } else {
        pane_->appendOwnLine("Reconnecting to server (user request)");
    }
    doCommand("RECO");
}

void SessionWindow::connectSession() {
    if (closing_ || !engine_)
        return;
    pane_->appendOwnLine("Connecting to server (user request)");
    if (engine_->ended())
        reconnect();
    else
        doCommand("RECO");
}

void SessionWindow::disconnectSession() {
    if (!engine_ || engine_->ended())
        return;
    if (!boxes_.askYesNo(this, kDisconnectQuestion))
        return;
    enableToolbar(false);
    pane_->appendOwnLine("Disconnected from server (user request)");
    nav_->clearHistory();
    doCommand("DISC");
}

void SessionWindow::generalOptions() {
    const QString program = QString::fromStdString(programPath(Program::Launcher));
    if (!QProcess::startDetached(program, {QStringLiteral("/SHOW_OPTIONS")}))
        boxes_.error(this, "The options could not be shown: " + program + " did not start.");
}

void SessionWindow::showHelp() {
    showHelpTopic(QLatin1String(help::kSessionWindow), this);
}

void SessionWindow::about() {
    QMessageBox::about(this, "About " + QString(kProgramTitle),
                       QString("%1\nVersion %2\n\nFTP sessions for the desktop.")
                           .arg(kProgramTitle, QString::fromStdString(getVersionNumber())));
}

// ---------------------------------------------------------------------------------------------
// Keys of the list and the tree

void SessionWindow::watchKeys() {
    for (QWidget* w : {static_cast<QWidget*>(list_->detailsView()),
                       static_cast<QWidget*>(list_->itemsView()), static_cast<QWidget*>(tree_)})
        w->installEventFilter(this);
    connect(list_, &FileListView::renameRequested, this, &SessionWindow::listItemEdited);
    connect(tree_, &FolderTree::renameRequested, this, &SessionWindow::treeNodeEdited);
    connect(nav_, &Navigator::openFilesRequested, this, &SessionWindow::openSelectedFiles);
}

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == tree_)
            return treeKey(key);
        if (watched == list_->detailsView() || watched == list_->itemsView())
            return listKey(key);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool SessionWindow::listKey(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!list_->isEditing())
            deleteSelectedItems();
        return true;
    case Qt::Key_F2:
        if (list_->selectedCount() == 1)
            renameSelectedItem();
        return true;
    case Qt::Key_F5:
        doCommand("RELO");
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (list_->isEditing())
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

bool SessionWindow::treeKey(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!tree_->treeEditing())
            deleteTreeNode();
        return true;
    case Qt::Key_F5:
        doCommand("RELO");
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alt && !tree_->treeEditing()) {
            treeNodeProperties(true);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tandrel
