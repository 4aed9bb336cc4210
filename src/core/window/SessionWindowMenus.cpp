// The session window's menus: the menu bar, the pop-ups of the file list and the folder tree,
// and the rules that show and enable their items each time one opens.

#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MenuRules.h"
#include "core/window/SessionWindow.h"
#include "qtplatform/dnd/ClipboardFormats.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace tandrel {

namespace {

// A separator shows only between two groups that both have a visible item.
void tidySeparators(QMenu* menu) {
    // Every separator is hidden first. A separator becomes pending only after a visible item, and
    // it is shown only when another visible item follows. In a run of separators, only the last
    // one seen can be shown. Example: A, separator 1, B hidden, separator 2, C shows only
    // separator 2. A leading or trailing separator never shows, and a sub-menu's entry counts as
    // an item.
    QAction* pending = nullptr;
    bool itemBefore = false;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            a->setVisible(false);
            if (itemBefore)
                pending = a;
            continue;
        }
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
void applyState(QMenu* menu, const MenuState& state, bool hideOthers) {
    // The default is cleared first, so one left over from the last opening cannot survive a state
    // that names none. If several items are named as default, the last one wins.
    menu->setDefaultAction(nullptr);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // Items are matched by object name, so an item with no name, or a name the state lacks, is
        // handled as "other".
        const auto it = state.find(a->objectName().toStdString());
        if (it == state.end()) {
            if (hideOthers)
                a->setVisible(false);
            continue;
        }
        a->setVisible(it->second.visible);
        a->setEnabled(it->second.enabled);
        if (it->second.isDefault)
            menu->setDefaultAction(a);
    }
    tidySeparators(menu);
}

} // namespace

// findChild searches every descendant of the window, so an action parented to a menu is found too.
// If two share a name, whichever is found first is returned, and null if none.
QAction* SessionWindow::item(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

QAction* SessionWindow::addItem(QMenu* menu, const char* objectName, const QString& caption,
                                std::function<void()> handler) {
    // The action is parented to the window, not the menu, so item() finds it by name. The handler
    // is optional, and the "Open with" items are added without one.
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(objectName));
    menu->addAction(a);
    if (handler)
        connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    return a;
}

MenuFacts SessionWindow::menuFacts() const {
    MenuFacts f;
    // Connected means there is an engine that reports it is connected and has not ended.
    f.connected = engine_ && engine_->connected() && !engine_->ended();
    QWidget* focus = QApplication::focusWidget();
    // Focus counts for the tree only while the tree is shown.
    f.treeFocus = tree_->isVisible() && focus == tree_;
    // Focus on any child of the address box, such as its line edit, counts as address focus.
    f.addressFocus = focus && (focus == addressBox_ || addressBox_->isAncestorOf(focus));
    const std::vector<int> rows = list_->selectedRows();
    f.selected = static_cast<int>(rows.size());
    // oneFolder holds only when exactly one row is selected and that row is a folder.
    f.oneFolder = rows.size() == 1 && list_->model()->rowAt(rows.front()).isFolder();
    QTreeWidgetItem* node = tree_->currentItem();
    f.treeNodeSelected = node != nullptr;
    f.treeRootSelected = node && node == tree_->root();
    // Without a line edit the box reports no selected text, through MenuFacts' default.
    if (QLineEdit* edit = addressBox_->lineEdit())
        f.addressHasSelection = edit->hasSelectedText();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    f.clipboardHasText = clip && clip->hasText();
    // Paste is possible when the clipboard carries either local files or remote session items.
    f.pasteAvailable = dnd::localFilesOf(clip).has_value() || dnd::remoteItemsOf(clip).has_value();
    return f;
}

void SessionWindow::buildMenus() {
    // File
    QMenu* file = fileMenu_ = menuBar()->addMenu(tr("&File"));
    file->setObjectName("File1");
    // Two items share the caption "Open". fileMenuState decides by name which of them shows.
    addItem(file, "Open2", "Open", [this] { openSelection(); });
    addItem(file, "View3", "Open", [this] { openSelectedFiles(); });
    addItem(file, "Search2", "Search...", [this] { searchFrom(SearchOrigin::FileMenu); });
    addItem(file, "Download2", "Download...", [this] {
        if (treeHasFocus())
            downloadTreeNode();
        else
            downloadSelection(false);
    });
    // Many files at once on several connections: a way in that needs no Alt-drag, which many
    // window managers keep for themselves.
    addItem(file, "DownloadThreaded1", "Download with parallel connections...",
            [this] { downloadSelection(true); });
    addItem(file, "Syncronize1", "Syncronize...", [this] { synchronise(); });
    addItem(file, "Runcommand1", "&Run on server side", [this] { runOnServer(); });
    file->addSeparator();
    // The Send To sub-menu starts empty and is registered so it can be filled later.
    file->addMenu(sendToMenu(file, "SendTo2", "SendTo"));
    file->addSeparator();
    file->addMenu(newMenu(file, "NewMenu1"));
    file->addSeparator();
    addItem(file, "Hide1", "Hide", [this] { hideItems(); });
    addItem(file, "Delete2", "&Delete", [this] {
        if (treeHasFocus())
            deleteTreeNode();
        else
            deleteSelectedItems();
    });
    addItem(file, "Rename2", "Re&name", [this] {
        if (treeHasFocus())
            renameTreeNode();
        else
            renameSelectedItem();
    });
    addItem(file, "Properties2", "&Properties", [this] {
        if (treeHasFocus())
            treeNodeProperties(false);
        else
            propertiesOfSelection();
    });
    file->addSeparator();
    addItem(file, "Customcommand1", "Execute command...", [this] { executeCommand(); });
    addItem(file, "GetFile1", "Get File...", [this] { getFileByName(); });
    addItem(file, "PutFile1", "Put File...", [this] { putFileByName(); });
    addItem(file, "UploadThreaded1", "Upload with parallel connections...",
            [this] { uploadFiles(true); });
    // closeAct_ comes from buildActions, where the rules know it as "Exit1".
    file->addAction(closeAct_);
    // The state is recomputed from fresh facts on every opening. Because hideOthers is true, any
    // File item the rules do not name stays hidden.
    connect(file, &QMenu::aboutToShow, this,
            [this, file] { applyState(file, fileMenuState(menuFacts()), true); });

    // Edit
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName("Edit1");
    addItem(edit, "Cut2", "Cut", [this] {
        clipboardCommand(ClipboardAction::Cut);
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    addItem(edit, "Copy2", "Copy", [this] {
        clipboardCommand(ClipboardAction::Copy);
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, "Paste2", "Paste", [this] {
        clipboardCommand(ClipboardAction::Paste);
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(edit, "CopyURLtoClipboard1", "Copy URL to Clipboard",
            [this] { clipboardCommand(ClipboardAction::CopyUrl); });
    edit->addSeparator();
    addItem(edit, "SelectAll1", "Select All", [this] {
        selectAll();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    addItem(edit, "InvertSelection1", "Invert Selection", [this] { invertSelection(); });
    connect(edit, &QMenu::aboutToShow, this,
            [this, edit] { applyState(edit, editMenuState(menuFacts()), true); });
    // The keys work whatever the menu showed when it was last open.
    connect(edit, &QMenu::aboutToHide, this, [edit] {
        // Opening the menu can hide or disable Cut, Copy, Paste or Select All, which would also
        // block their shortcuts. Closing it restores every item, and the next opening applies the
        // rules again.
        for (QAction* a : edit->actions()) {
            a->setVisible(true);
            a->setEnabled(true);
        }
    });

    // View
    QMenu* view = viewMenu_ = menuBar()->addMenu(tr("&View"));
    view->setObjectName("View1");
    QMenu* bars = view->addMenu(tr("Toolbars"));
    // The action is created by the menu and made checkable. Its setter runs on triggered, which
    // only the user causes, so setChecked in applyLayoutSettings stores nothing.
    auto toggle = [this](QMenu* menu, const char* name, const QString& text, void (*store)(bool)) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [store](bool on) {
            try {
                store(on);
            } catch (const std::exception& e) {
                // The bar is shown or hidden all the same; only the next session won't know.
                debugTrace(std::string("View setting not stored: ") + e.what());
            }
        });
        return a;
    };
    // applyLayoutSettings reads these four pointers, so buildMenus must run first.
    viewButtonsAct_ =
        toggle(bars, "Standardbuttons1", tr("Standard buttons"), &setStandardButtonsVisible);
    viewAddressAct_ = toggle(bars, "Addressbar1", tr("&Address bar"), &setAddressbarVisible);
    viewStatusAct_ = toggle(view, "Statusbar2", tr("Status bar"), &setStatusbarVisible);
    viewMessagesAct_ = toggle(view, "FTPmessages1", tr("&FTP messages"), &setFTPMessagesVisible);
    addItem(view, "Hiddenitems1", "Hidden items...", [this] { showHiddenItems(); });
    // Folders is the same action as on the toolbar, so both places share one check state.
    view->addAction(foldersAct_);
    // The list's styles, the sort keys and Refresh follow once the list exists (buildLayout).

    // Tools
    QMenu* tools = toolsMenu_ = menuBar()->addMenu(tr("Tools"));
    tools->setObjectName("ools1");
    addItem(tools, "Newsession1", "New session", [this] {
        newSession();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    tools->addAction(reconnectAct_);
    addItem(tools, "Connect1", "Connect", [this] { connectSession(); });
    addItem(tools, "Disconnect1", "Disconnect", [this] { disconnectSession(); });
    tools->addSeparator();
    addItem(tools, "Connectionoptions1", "Connection Options...", [this] { connectionOptions(); });
    addItem(tools, "Generaloptions1", "General Options...", [this] { generalOptions(); });

    // Help
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName("Help1");
    addItem(help, "TandrelHelp1", "Tandrel Help", [this] {
        showHelp();
    })->setShortcut(QKeySequence(Qt::Key_F1));
    addItem(help, "ServerHELP1", "Server HELP...", [this] { doCommand("HELP"); });
    addItem(help, "About1", "&About...", [this] { about(); });
    addItem(help, "Createerrorreport1", "Create error report...",
            [this] { Createerrorreport1Click(); });

    // These three menus share sessionMenusState with hideOthers false. Items it does not name,
    // such as the list styles and the Toolbars sub-menu, keep whatever state they have.
    for (QMenu* m : {view, tools, help})
        connect(m, &QMenu::aboutToShow, this,
                [this, m] { applyState(m, sessionMenusState(menuFacts()), false); });
}

// The New sub-menu: "Folder" at once, the file types once the menu loader has read them.
QMenu* SessionWindow::newMenu(QWidget* parent, const char* objectName) {
    // The menu is registered in newMenus_ and filled, then the disabled "Loading..." item is added
    // at its end. The name goes on menuAction so the rules can address the sub-menu's entry.
    auto* menu = new QMenu(tr("New"), parent);
    menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
    newMenus_.push_back(menu);
    fillNewMenu(menu);
    menu->addAction("Loading...")->setEnabled(false);
    return menu;
}

// A Send To sub-menu; its items come from the Send To folder when the session starts.
QMenu* SessionWindow::sendToMenu(QWidget* parent, const char* objectName, const QString& caption) {
    // The menu is registered in sendToMenus_ and returned empty; the object name on menuAction
    // lets the rules address its entry.
    auto* menu = new QMenu(caption, parent);
    menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
    sendToMenus_.push_back(menu);
    return menu;
}

// Uses list_ and tree_, so buildLayout must have run first.
void SessionWindow::buildPopups() {
    QMenu* pop = listPopup_ = new QMenu(this);
    pop->setObjectName("fileListPop");
    QMenu* arrange = pop->addMenu(tr("Arrange Icons By"));
    arrange->menuAction()->setObjectName("ArrangeIconsBy2");
    // Only the sub-menu's entry, named "ArrangeIconsBy2", is subject to the pop-up rules. The sort
    // actions inside it are the same objects as in the View menu and are not touched here.
    arrange->addActions(list_->arrangeActions());
    addItem(pop, "Open1", "Open", [this] { openSelection(); });
    addItem(pop, "View2", "Open", [this] { openSelectedFiles(); });
    // These two have no handler and start hidden. They show only if the pop-up rules name them.
    addItem(pop, "Openwith1", "Open with...")->setVisible(false);
    addItem(pop, "OpenWith2", "Open With")->setVisible(false);
    addItem(pop, "Download1", "Download...", [this] { downloadSelection(false); });
    addItem(pop, "DownloadThreaded2", "Download with parallel connections...",
            [this] { downloadSelection(true); });
    addItem(pop, "Run1", "Run on server side", [this] { runOnServer(); });
    addItem(pop, "Search1", "Search...", [this] { searchFrom(SearchOrigin::ListPopup); });
    addItem(pop, "Refresh1", "Refresh", [this] { doCommand("RELO"); });
    pop->addSeparator();
    pop->addMenu(sendToMenu(pop, "SendTo1", "Send To"));
    pop->addSeparator();
    addItem(pop, "Cut1", "Cut", [this] { clipboardCommand(ClipboardAction::Cut); });
    addItem(pop, "Copy1", "Copy", [this] { clipboardCommand(ClipboardAction::Copy); });
    addItem(pop, "Paste1", "Paste", [this] { clipboardCommand(ClipboardAction::Paste); });
    addItem(pop, "CopyURLtoClipboard2", "Copy URL to Clipboard",
            [this] { clipboardCommand(ClipboardAction::CopyUrl); });
    pop->addSeparator();
    addItem(pop, "Hide2", "Hide", [this] { hideItems(); });
    addItem(pop, "Delete1", "Delete", [this] { deleteSelectedItems(); });
    addItem(pop, "Rename1", "Rename", [this] { renameSelectedItem(); });
    pop->addSeparator();
    addItem(pop, "Properties1", "Properties", [this] { propertiesOfSelection(); });
    pop->addMenu(newMenu(pop, "New1"));
    pop->addSeparator();
    addItem(pop, "Upload1", "Upload...", [this] { uploadFiles(false); });
    addItem(pop, "UploadThreaded2", "Upload with parallel connections...",
            [this] { uploadFiles(true); });
    connect(pop, &QMenu::aboutToShow, this,
            [this, pop] { applyState(pop, listPopupState(menuFacts()), true); });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up opens at the click point, mapped from list coordinates to the screen.
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listPopup_->popup(list_->mapToGlobal(at)); });

    // The tree's pop-up starts with its own Collapse and Expand.
    QMenu* tp = tree_->popupMenu();
    // These items are appended after Collapse and Expand, which the tree's pop-up already holds.
    addItem(tp, "Download3", "Download...", [this] { downloadTreeNode(); });
    addItem(tp, "Search3", "Search...", [this] { searchFrom(SearchOrigin::Tree); });
    addItem(tp, "Refresh3", "Refresh", [this] { doCommand("RELO"); });
    tp->addSeparator();
    tp->addMenu(sendToMenu(tp, "SendTo3", "Send To"));
    tp->addSeparator();
    addItem(tp, "Cut3", "Cut", [this] { clipboardCommand(ClipboardAction::Cut); });
    addItem(tp, "Copy3", "Copy", [this] { clipboardCommand(ClipboardAction::Copy); });
    addItem(tp, "Paste3", "Paste", [this] { clipboardCommand(ClipboardAction::Paste); });
    tp->addSeparator();
    addItem(tp, "Hide3", "Hide", [this] { hideItems(); });
    addItem(tp, "Delete3", "Delete", [this] { deleteTreeNode(); });
    addItem(tp, "Rename3", "Rename", [this] { renameTreeNode(); });
    tp->addSeparator();
    addItem(tp, "Properties3", "Properties", [this] { treeNodeProperties(false); });
    connect(tp, &QMenu::aboutToShow, this, [this, tp] {
        // Collapse1 and Expand1 enter the state only while the tree shows them. They stay enabled
        // only if the tree enabled them and the session is connected: Expand enabled by the tree,
        // while offline, is shown disabled.
        const MenuFacts f = menuFacts();
        MenuState state = treePopupState(f);
        // Collapse and Expand are the tree's own; they too wait for the login.
        for (const char* name : {"Collapse1", "Expand1"})
            if (QAction* a = tp->findChild<QAction*>(name); a && a->isVisible())
                state[name] = ItemState{true, f.connected && a->isEnabled(), false};
        // applyState clears the default, so the tree's own default is saved before it and restored
        // after.
        QAction* chosen = tp->defaultAction();
        applyState(tp, state, true);
        tp->setDefaultAction(chosen);
    });
}

} // namespace tandrel
