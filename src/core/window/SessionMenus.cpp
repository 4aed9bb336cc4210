/*
 * Builds the session window's menu bar and the pop-ups of the file list and the folder tree, then
 * decides each time one opens which of its items show and work. Every item goes through addItem,
 * which names it, parents it to the window and records it in items_, so that on() can later tie
 * handlers to it by name. When a menu is about to show, menuFacts takes a snapshot of the
 * connection, the focus, the selections and the clipboard. A rules function turns that snapshot
 * into a MenuState keyed by object name, and applyState applies it, sets each item's tip and
 * tidies the separators. Toolbar actions and the New and Send To submenus arrive through the hooks
 * and are only placed here.
 */
#include "core/window/SessionMenus.h"

#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListActions.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MenuRules.h"
#include "qtplatform/dnd/ClipboardFormats.h"
#include "shared/HostInfo.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace tandrel {

namespace {

// A separator shows only between two groups that both have a visible item.
void tidySeparators(QMenu* menu) {
    // The last separator seen since a visible item; it is shown only if another visible item
    // follows it.
    QAction* pending = nullptr;
    bool itemBefore = false;
    // Example: [A, sep1, hidden B, sep2, C] makes sep1 pending, skips B, replaces sep1 with sep2,
    // then C shows sep2 while sep1 stays hidden. A leading separator never becomes pending,
    // because no item came before it. A trailing one stays hidden, because nothing follows it.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            // Every separator starts hidden here, whatever an earlier opening left on it.
            a->setVisible(false);
            if (itemBefore)
                pending = a;
            continue;
        }
        // A hidden item neither ends a group nor reveals the pending separator.
        if (!a->isVisible())
            continue;
        if (pending)
            pending->setVisible(true);
        pending = nullptr;
        itemBefore = true;
    }
}

// Items the state names get its visibility, enabling and default; any other item is hidden
// when `hideOthers`, left alone otherwise.
void applyState(QMenu* menu, const MenuState& state, const MenuFacts& facts, bool hideOthers) {
    // Cleared first, so that a default from an earlier opening doesn't survive when the state now
    // names none.
    menu->setDefaultAction(nullptr);
    // Only items with a tip of their own (why they are disabled) show one.
    menu->setToolTipsVisible(true);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // Items are matched by object name; the keys of the state are the names addItem gave.
        const auto it = state.find(a->objectName().toStdString());
        if (it == state.end()) {
            if (hideOthers)
                a->setVisible(false);
            continue;
        }
        a->setVisible(it->second.visible);
        a->setEnabled(it->second.enabled);
        // The tool tip and the status tip both get whatever unavailableReason returns for this
        // item and these facts, and that text replaces any earlier tip.
        const QString reason = QString::fromStdString(unavailableReason(it->first, facts));
        a->setToolTip(reason);
        a->setStatusTip(reason);
        if (it->second.isDefault)
            menu->setDefaultAction(a);
    }
    // Run last, because the loop above has just changed which items are visible.
    tidySeparators(menu);
}

} // namespace

// The facts are read once and go to both the rules and applyState, so the state and the tips come
// from the same snapshot.
void SessionMenus::applyFacts(QMenu* menu, MenuState (*rules)(const MenuFacts&), bool hideOthers) {
    const MenuFacts f = menuFacts();
    applyState(menu, rules(f), f, hideOthers);
}

SessionMenus::SessionMenus(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {
    buildMenuBar();
    buildPopups();
}

// The items stay children of the window, where the window's item() finds them by name.
QAction* SessionMenus::addItem(QMenu* menu, const std::string& objectName, const QString& caption) {
    auto* a = new QAction(caption, ctx_.window);
    a->setObjectName(QString::fromStdString(objectName));
    menu->addAction(a);
    // A repeated name would overwrite the earlier entry here, and on() would then reach only the
    // latest item.
    items_[objectName] = a;
    return a;
}

void SessionMenus::on(std::initializer_list<const char*> objectNames,
                      std::function<void()> handler) {
    // items_.at throws std::out_of_range for a name that addItem never registered. The handler is
    // copied into each connection, so one function can serve several items, and the checked flag
    // of triggered is dropped.
    for (const char* name : objectNames)
        connect(items_.at(name), &QAction::triggered, this, [handler] { handler(); });
}

MenuFacts SessionMenus::menuFacts() const {
    MenuFacts f;
    f.connected = ctx_.connected();
    // False when the context has no host record.
    f.overSftp = ctx_.host && ctx_.host->get().protocol == Protocol::Sftp;
    QWidget* focus = QApplication::focusWidget();
    // Counts only when the tree itself has focus and is visible; focus on a child of the tree
    // doesn't count.
    f.treeFocus = ctx_.tree->isVisible() && focus == ctx_.tree;
    // Unlike the tree, focus on any descendant of the address box counts, such as its line edit.
    f.addressFocus = focus && (focus == ctx_.addressBox || ctx_.addressBox->isAncestorOf(focus));
    const std::vector<int> rows = ctx_.list->selectedRows();
    f.selected = static_cast<int>(rows.size());
    // True only for exactly one selected row that is a folder; two selected folders give false.
    f.oneFolder = rows.size() == 1 && ctx_.list->model()->rowAt(rows.front()).isFolder();
    QTreeWidgetItem* node = ctx_.tree->currentItem();
    f.treeNodeSelected = node != nullptr;
    f.treeRootSelected = node && node == ctx_.tree->root();
    // When the address box has no line edit, addressHasSelection keeps its default.
    if (QLineEdit* edit = ctx_.addressBox->lineEdit())
        f.addressHasSelection = edit->hasSelectedText();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    f.clipboardHasText = clip && clip->hasText();
    // Paste counts as available when the clipboard holds either local files or remote items in a
    // form the dnd layer can read.
    f.pasteAvailable = dnd::localFilesOf(clip).has_value() || dnd::remoteItemsOf(clip).has_value();
    return f;
}

void SessionMenus::buildMenuBar() {
    // File
    QMenu* file = fileMenu_ = ctx_.window->menuBar()->addMenu(tr("&File"));
    file->setObjectName("fileMenu");
    addItem(file, "openAction", "Open");
    addItem(file, "viewAction", "Open");
    addItem(file, "searchAction", "Search...");
    addItem(file, "downloadAction", "Download...");
    // Many files at once on several connections: a way in that needs no Alt-drag, which many
    // window managers keep for themselves.
    addItem(file, "parallelDownloadAction", "Download with parallel connections...");
    addItem(file, "synchronizeAction", "Syncronize...");
    addItem(file, "runOnServerAction", "&Run on server side");
    file->addSeparator();
    // The submenu's action is named "sendToMenu", so the file rules can show or hide it by name
    // like any other item.
    file->addMenu(hooks_.sendToMenu(file, "sendToMenu", "SendTo"));
    file->addSeparator();
    file->addMenu(hooks_.newMenu(file, "newMenu"));
    file->addSeparator();
    addItem(file, "hideAction", "Hide");
    addItem(file, "deleteAction", "&Delete");
    addItem(file, "renameAction", "Re&name");
    addItem(file, "propertiesAction", "&Properties");
    file->addSeparator();
    addItem(file, "customCommandAction", "Execute command...");
    addItem(file, "getFileAction", "Get File...");
    addItem(file, "putFileAction", "Put File...");
    addItem(file, "parallelUploadAction", "Upload with parallel connections...");
    // The toolbar's close action is shared rather than copied, so whatever the rules set on it
    // also shows on the toolbar.
    file->addAction(hooks_.close);
    // hideOthers is true here: any item the file rules don't name is hidden, including the hooked
    // submenus.
    connect(file, &QMenu::aboutToShow, this,
            [this, file] { applyFacts(file, fileMenuState, true); });

    // Edit
    QMenu* edit = ctx_.window->menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName("editMenu");
    addItem(edit, "cutAction", "Cut")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    addItem(edit, "copyAction", "Copy")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, "pasteAction", "Paste")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(edit, "copyUrlAction", "Copy URL to Clipboard");
    edit->addSeparator();
    addItem(edit, "selectAllAction", "Select All")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    addItem(edit, "invertSelectionAction", "Invert Selection");
    connect(edit, &QMenu::aboutToShow, this,
            [this, edit] { applyFacts(edit, editMenuState, true); });
    // The keys work whatever the menu showed when it was last open.
    connect(edit, &QMenu::aboutToHide, this, [edit] {
        for (QAction* a : edit->actions()) {
            a->setVisible(true);
            a->setEnabled(true);
        }
    });

    // View
    QMenu* view = ctx_.window->menuBar()->addMenu(tr("&View"));
    view->setObjectName("viewMenu");
    QMenu* bars = view->addMenu(tr("Toolbars"));
    // Adds a checkable item whose click passes the new checked state to `store`; the item neither
    // shows nor hides anything itself.
    auto toggle = [this](QMenu* menu, const char* name, const QString& text, void (*store)(bool)) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [store](bool on) {
            try {
                // Any exception from storing is traced and swallowed, so the click still
                // completes.
                store(on);
            } catch (const std::exception& e) {
                // The bar is shown or hidden all the same; only the next session won't know.
                debugTrace(std::string("View setting not stored: ") + e.what());
            }
        });
        return a;
    };
    // The order of the indexes follows the order that the Switches type documents.
    switches_[0] =
        toggle(bars, "standardButtonsToggle", tr("Standard buttons"), &setStandardButtonsVisible);
    switches_[1] = toggle(bars, "addressBarToggle", tr("&Address bar"), &setAddressbarVisible);
    switches_[2] = toggle(view, "statusBarToggle", tr("Status bar"), &setStatusbarVisible);
    switches_[3] = toggle(view, "ftpMessagesToggle", tr("&FTP messages"), &setFTPMessagesVisible);
    addItem(view, "hiddenItemsAction", "Hidden items...");
    view->addAction(hooks_.folders);
    // The list's styles and sort keys belong to the View menu.
    view->addSeparator();
    // The same QAction objects are placed in this menu and in the list's own set, so choosing a
    // style here and choosing it elsewhere act alike.
    view->addActions(ctx_.list->actions().styleActions());
    QMenu* arrange = view->addMenu(tr("Arrange Icons By"));
    arrange->addActions(ctx_.list->actions().arrangeActions());
    view->addAction(hooks_.refresh);

    // Tools
    QMenu* tools = toolsMenu_ = ctx_.window->menuBar()->addMenu(tr("Tools"));
    tools->setObjectName("toolsMenu");
    addItem(tools, "newSessionAction", "New session")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    tools->addAction(hooks_.reconnect);
    addItem(tools, "connectAction", "Connect");
    addItem(tools, "disconnectAction", "Disconnect");
    tools->addSeparator();
    addItem(tools, "connectionOptionsAction", "Connection Options...");
    addItem(tools, "generalOptionsAction", "General Options...");

    // Help
    QMenu* help = ctx_.window->menuBar()->addMenu(tr("&Help"));
    help->setObjectName("helpMenu");
    addItem(help, "helpAction", "Tandrel Help")->setShortcut(QKeySequence(Qt::Key_F1));
    addItem(help, "serverHelpAction", "Server HELP...");
    addItem(help, "aboutAction", "&About...");
    addItem(help, "createErrorReportAction", "Create error report...");

    // With false, items these rules don't name keep their own state: the list's styles and sort
    // keys, the toggles and the toolbar's actions.
    for (QMenu* m : {view, tools, help})
        connect(m, &QMenu::aboutToShow, this,
                [this, m] { applyFacts(m, sessionMenusState, false); });
}

void SessionMenus::addSharedPopupItems(QMenu* pop, const std::string& role, bool withCopyUrl) {
    addItem(pop, role + "SearchAction", "Search...");
    addItem(pop, role + "RefreshAction", "Refresh");
    pop->addSeparator();
    // The submenu is named role + "SendToMenu"; SessionSendTo tells the tree's menu from the
    // others by the name "treeSendToMenu".
    pop->addMenu(hooks_.sendToMenu(pop, (role + "SendToMenu").c_str(), "Send To"));
    pop->addSeparator();
    addItem(pop, role + "CutAction", "Cut");
    addItem(pop, role + "CopyAction", "Copy");
    addItem(pop, role + "PasteAction", "Paste");
    // The tree's pop-up passes false, so it has no Copy URL item.
    if (withCopyUrl)
        addItem(pop, role + "CopyUrlAction", "Copy URL to Clipboard");
    pop->addSeparator();
    addItem(pop, role + "HideAction", "Hide");
    addItem(pop, role + "DeleteAction", "Delete");
    addItem(pop, role + "RenameAction", "Rename");
    pop->addSeparator();
    addItem(pop, role + "PropertiesAction", "Properties");
}

void SessionMenus::buildPopups() {
    QMenu* pop = listPopup_ = new QMenu(ctx_.window);
    pop->setObjectName("fileListPop");
    QMenu* arrange = pop->addMenu(tr("Arrange Icons By"));
    // Named so that the list rules can address the Arrange submenu by name.
    arrange->menuAction()->setObjectName("listArrangeMenu");
    arrange->addActions(ctx_.list->actions().arrangeActions());
    addItem(pop, "listOpenAction", "Open");
    addItem(pop, "listViewAction", "Open");
    // Both Open-with entries start hidden, and they stay hidden unless listPopupState names them
    // as visible.
    addItem(pop, "listOpenWithAction", "Open with...")->setVisible(false);
    addItem(pop, "listOpenWithMenu", "Open With")->setVisible(false);
    addItem(pop, "listDownloadAction", "Download...");
    addItem(pop, "listParallelDownloadAction", "Download with parallel connections...");
    addItem(pop, "listRunOnServerAction", "Run on server side");
    addSharedPopupItems(pop, "list", true);
    pop->addMenu(hooks_.newMenu(pop, "listNewMenu"));
    pop->addSeparator();
    addItem(pop, "listUploadAction", "Upload...");
    addItem(pop, "listParallelUploadAction", "Upload with parallel connections...");
    connect(pop, &QMenu::aboutToShow, this,
            [this, pop] { applyFacts(pop, listPopupState, true); });
    // With this policy the list emits a point in its own coordinates, which is mapped to screen
    // coordinates before the pop-up is shown.
    ctx_.list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ctx_.list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listPopup_->popup(ctx_.list->mapToGlobal(at)); });

    // The tree's pop-up starts with its own Collapse and Expand.
    QMenu* tp = ctx_.tree->popupMenu();
    addItem(tp, "treeDownloadAction", "Download...");
    addSharedPopupItems(tp, "tree", false);
    connect(tp, &QMenu::aboutToShow, this, [this, tp] {
        const MenuFacts f = menuFacts();
        // The rules' state is taken first, then extended with the tree's own items, which the
        // rules don't cover.
        MenuState state = treePopupState(f);
        // Collapse and Expand are the tree's own; they too wait for the login.
        for (const char* name : {"collapseAction", "expandAction"})
            if (QAction* a = tp->findChild<QAction*>(name); a && a->isVisible())
                state[name] = ItemState{true, f.connected && a->isEnabled(), false};
        // The tree's own default is saved and put back after applyState, which clears it. As a
        // result any default set by the rules is always replaced by the tree's choice, even when
        // that choice is null.
        QAction* chosen = tp->defaultAction();
        applyState(tp, state, f, true);
        tp->setDefaultAction(chosen);
    });
}

} // namespace tandrel
