#include "core/window/SessionMenus.h"

#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MenuRules.h"
#include "qtplatform/dnd/ClipboardFormats.h"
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
    menu->setDefaultAction(nullptr);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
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

SessionMenus::SessionMenus(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {
    buildMenuBar();
    buildPopups();
}

// The items stay children of the window, where the window's item() finds them by name.
QAction* SessionMenus::addItem(QMenu* menu, const char* objectName, const QString& caption) {
    auto* a = new QAction(caption, ctx_.window);
    a->setObjectName(QString::fromLatin1(objectName));
    menu->addAction(a);
    items_[objectName] = a;
    return a;
}

void SessionMenus::on(std::initializer_list<const char*> objectNames,
                      std::function<void()> handler) {
    for (const char* name : objectNames)
        connect(items_.at(name), &QAction::triggered, this, [handler] { handler(); });
}

MenuFacts SessionMenus::menuFacts() const {
    MenuFacts f;
    f.connected = ctx_.connected();
    QWidget* focus = QApplication::focusWidget();
    f.treeFocus = ctx_.tree->isVisible() && focus == ctx_.tree;
    f.addressFocus = focus && (focus == ctx_.addressBox || ctx_.addressBox->isAncestorOf(focus));
    const std::vector<int> rows = ctx_.list->selectedRows();
    f.selected = static_cast<int>(rows.size());
    f.oneFolder = rows.size() == 1 && ctx_.list->model()->rowAt(rows.front()).isFolder();
    QTreeWidgetItem* node = ctx_.tree->currentItem();
    f.treeNodeSelected = node != nullptr;
    f.treeRootSelected = node && node == ctx_.tree->root();
    if (QLineEdit* edit = ctx_.addressBox->lineEdit())
        f.addressHasSelection = edit->hasSelectedText();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    f.clipboardHasText = clip && clip->hasText();
    f.pasteAvailable = dnd::localFilesOf(clip).has_value() || dnd::remoteItemsOf(clip).has_value();
    return f;
}

void SessionMenus::buildMenuBar() {
    // File
    QMenu* file = fileMenu_ = ctx_.window->menuBar()->addMenu(tr("&File"));
    file->setObjectName("File1");
    addItem(file, "Open2", "Open");
    addItem(file, "View3", "Open");
    addItem(file, "Search2", "Search...");
    addItem(file, "Download2", "Download...");
    // Many files at once on several connections: a way in that needs no Alt-drag, which many
    // window managers keep for themselves.
    addItem(file, "DownloadThreaded1", "Download with parallel connections...");
    addItem(file, "Syncronize1", "Syncronize...");
    addItem(file, "Runcommand1", "&Run on server side");
    file->addSeparator();
    file->addMenu(hooks_.sendToMenu(file, "SendTo2", "SendTo"));
    file->addSeparator();
    file->addMenu(hooks_.newMenu(file, "NewMenu1"));
    file->addSeparator();
    addItem(file, "Hide1", "Hide");
    addItem(file, "Delete2", "&Delete");
    addItem(file, "Rename2", "Re&name");
    addItem(file, "Properties2", "&Properties");
    file->addSeparator();
    addItem(file, "Customcommand1", "Execute command...");
    addItem(file, "GetFile1", "Get File...");
    addItem(file, "PutFile1", "Put File...");
    addItem(file, "UploadThreaded1", "Upload with parallel connections...");
    file->addAction(hooks_.close);
    connect(file, &QMenu::aboutToShow, this,
            [this, file] { applyState(file, fileMenuState(menuFacts()), true); });

    // Edit
    QMenu* edit = ctx_.window->menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName("Edit1");
    addItem(edit, "Cut2", "Cut")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    addItem(edit, "Copy2", "Copy")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, "Paste2", "Paste")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(edit, "CopyURLtoClipboard1", "Copy URL to Clipboard");
    edit->addSeparator();
    addItem(edit, "SelectAll1", "Select All")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    addItem(edit, "InvertSelection1", "Invert Selection");
    connect(edit, &QMenu::aboutToShow, this,
            [this, edit] { applyState(edit, editMenuState(menuFacts()), true); });
    // The keys work whatever the menu showed when it was last open.
    connect(edit, &QMenu::aboutToHide, this, [edit] {
        for (QAction* a : edit->actions()) {
            a->setVisible(true);
            a->setEnabled(true);
        }
    });

    // View
    QMenu* view = ctx_.window->menuBar()->addMenu(tr("&View"));
    view->setObjectName("View1");
    QMenu* bars = view->addMenu(tr("Toolbars"));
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
    switches_[0] =
        toggle(bars, "Standardbuttons1", tr("Standard buttons"), &setStandardButtonsVisible);
    switches_[1] = toggle(bars, "Addressbar1", tr("&Address bar"), &setAddressbarVisible);
    switches_[2] = toggle(view, "Statusbar2", tr("Status bar"), &setStatusbarVisible);
    switches_[3] = toggle(view, "FTPmessages1", tr("&FTP messages"), &setFTPMessagesVisible);
    addItem(view, "Hiddenitems1", "Hidden items...");
    view->addAction(hooks_.folders);
    // The list's styles and sort keys belong to the View menu.
    view->addSeparator();
    view->addActions(ctx_.list->styleActions());
    QMenu* arrange = view->addMenu(tr("Arrange Icons By"));
    arrange->addActions(ctx_.list->arrangeActions());
    view->addAction(hooks_.refresh);

    // Tools
    QMenu* tools = toolsMenu_ = ctx_.window->menuBar()->addMenu(tr("Tools"));
    tools->setObjectName("ools1");
    addItem(tools, "Newsession1", "New session")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    tools->addAction(hooks_.reconnect);
    addItem(tools, "Connect1", "Connect");
    addItem(tools, "Disconnect1", "Disconnect");
    tools->addSeparator();
    addItem(tools, "Connectionoptions1", "Connection Options...");
    addItem(tools, "Generaloptions1", "General Options...");

    // Help
    QMenu* help = ctx_.window->menuBar()->addMenu(tr("&Help"));
    help->setObjectName("Help1");
    addItem(help, "TandrelHelp1", "Tandrel Help")->setShortcut(QKeySequence(Qt::Key_F1));
    addItem(help, "ServerHELP1", "Server HELP...");
    addItem(help, "About1", "&About...");
    addItem(help, "Createerrorreport1", "Create error report...");

    for (QMenu* m : {view, tools, help})
        connect(m, &QMenu::aboutToShow, this,
                [this, m] { applyState(m, sessionMenusState(menuFacts()), false); });
}

void SessionMenus::buildPopups() {
    QMenu* pop = listPopup_ = new QMenu(ctx_.window);
    pop->setObjectName("fileListPop");
    QMenu* arrange = pop->addMenu(tr("Arrange Icons By"));
    arrange->menuAction()->setObjectName("ArrangeIconsBy2");
    arrange->addActions(ctx_.list->arrangeActions());
    addItem(pop, "Open1", "Open");
    addItem(pop, "View2", "Open");
    addItem(pop, "Openwith1", "Open with...")->setVisible(false);
    addItem(pop, "OpenWith2", "Open With")->setVisible(false);
    addItem(pop, "Download1", "Download...");
    addItem(pop, "DownloadThreaded2", "Download with parallel connections...");
    addItem(pop, "Run1", "Run on server side");
    addItem(pop, "Search1", "Search...");
    addItem(pop, "Refresh1", "Refresh");
    pop->addSeparator();
    pop->addMenu(hooks_.sendToMenu(pop, "SendTo1", "Send To"));
    pop->addSeparator();
    addItem(pop, "Cut1", "Cut");
    addItem(pop, "Copy1", "Copy");
    addItem(pop, "Paste1", "Paste");
    addItem(pop, "CopyURLtoClipboard2", "Copy URL to Clipboard");
    pop->addSeparator();
    addItem(pop, "Hide2", "Hide");
    addItem(pop, "Delete1", "Delete");
    addItem(pop, "Rename1", "Rename");
    pop->addSeparator();
    addItem(pop, "Properties1", "Properties");
    pop->addMenu(hooks_.newMenu(pop, "New1"));
    pop->addSeparator();
    addItem(pop, "Upload1", "Upload...");
    addItem(pop, "UploadThreaded2", "Upload with parallel connections...");
    connect(pop, &QMenu::aboutToShow, this,
            [this, pop] { applyState(pop, listPopupState(menuFacts()), true); });
    ctx_.list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ctx_.list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listPopup_->popup(ctx_.list->mapToGlobal(at)); });

    // The tree's pop-up starts with its own Collapse and Expand.
    QMenu* tp = ctx_.tree->popupMenu();
    addItem(tp, "Download3", "Download...");
    addItem(tp, "Search3", "Search...");
    addItem(tp, "Refresh3", "Refresh");
    tp->addSeparator();
    tp->addMenu(hooks_.sendToMenu(tp, "SendTo3", "Send To"));
    tp->addSeparator();
    addItem(tp, "Cut3", "Cut");
    addItem(tp, "Copy3", "Copy");
    addItem(tp, "Paste3", "Paste");
    tp->addSeparator();
    addItem(tp, "Hide3", "Hide");
    addItem(tp, "Delete3", "Delete");
    addItem(tp, "Rename3", "Rename");
    tp->addSeparator();
    addItem(tp, "Properties3", "Properties");
    connect(tp, &QMenu::aboutToShow, this, [this, tp] {
        const MenuFacts f = menuFacts();
        MenuState state = treePopupState(f);
        // Collapse and Expand are the tree's own; they too wait for the login.
        for (const char* name : {"Collapse1", "Expand1"})
            if (QAction* a = tp->findChild<QAction*>(name); a && a->isVisible())
                state[name] = ItemState{true, f.connected && a->isEnabled(), false};
        QAction* chosen = tp->defaultAction();
        applyState(tp, state, true);
        tp->setDefaultAction(chosen);
    });
}

} // namespace tandrel
