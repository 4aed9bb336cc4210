// The session window's controls: actions, menus, toolbar, the panes and the status bar, and
// the layout settings that show or hide them.

#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/Navigator.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace tandrel {

namespace {

// A padlock and "TLS", drawn: no icon theme or emoji font can be relied on, and the panel
// must read the same everywhere.
QPixmap lockPixmap(const QWidget& panel) {
    const QFontMetrics fm(panel.font());
    const int h = std::max(14, fm.height());
    const QString text = QStringLiteral("TLS");
    const int lockW = h * 3 / 4;
    const qreal dpr = panel.devicePixelRatioF();
    QPixmap pix(QSize(lockW + 4 + fm.horizontalAdvance(text), h) * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = panel.palette().color(QPalette::WindowText);
    const QRectF body(0.5, h * 0.45, lockW - 1.0, h * 0.5);
    QPen shackle(ink, std::max(1.5, h / 8.0));
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    const qreal sw = body.width() * 0.6;
    p.drawArc(QRectF(body.center().x() - sw / 2, h * 0.1, sw, h * 0.6), 0, 180 * 16);
    p.drawLine(QPointF(body.center().x() - sw / 2, h * 0.4),
               QPointF(body.center().x() - sw / 2, body.top()));
    p.drawLine(QPointF(body.center().x() + sw / 2, h * 0.4),
               QPointF(body.center().x() + sw / 2, body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x96, 0x1E));
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setPen(ink);
    p.setFont(panel.font());
    p.drawText(QRectF(lockW + 4, 0, fm.horizontalAdvance(text) + 1, h), Qt::AlignVCenter, text);
    return pix;
}

} // namespace

namespace {

// Reads a layout switch; a tree the installer never prepared shows everything.
bool layoutSetting(bool (*get)()) {
    try {
        return get();
    } catch (const std::exception&) {
        return true;
    }
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
    return QIcon::fromTheme(name, w->style()->standardIcon(fallback));
}

// Up and down arrows side by side: the style has no picture for "both ways".
QIcon bothWaysIcon(const QWidget* w) {
    if (QIcon::hasThemeIcon("emblem-synchronizing"))
        return QIcon::fromTheme("emblem-synchronizing");
    const int size = 22;
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    const int half = size * 2 / 3;
    p.drawPixmap(0, 0, w->style()->standardIcon(QStyle::SP_ArrowUp).pixmap(half, half));
    p.drawPixmap(size - half, size - half,
                 w->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(half, half));
    p.end();
    return QIcon(pix);
}

} // namespace

void SessionWindow::buildActions() {
    auto make = [this](QIcon icon, const QString& text, const QString& hint) {
        auto* a = new QAction(icon, text, this);
        a->setToolTip(hint);
        return a;
    };
    backAct_ = make(themed("go-previous", QStyle::SP_ArrowBack, this), tr("Back"), tr("Back"));
    forwardAct_ =
        make(themed("go-next", QStyle::SP_ArrowForward, this), tr("Forward"), tr("Forward"));
    upAct_ = make(themed("go-up", QStyle::SP_FileDialogToParent, this), tr("Up"), "Up");
    stopAct_ = make(themed("process-stop", QStyle::SP_BrowserStop, this), tr("Stop"), "Stop");
    refreshAct_ = make(themed("view-refresh", QStyle::SP_BrowserReload, this), tr("Refresh"),
                       "Refresh    (F5)");
    downloadAct_ = make(themed("go-down", QStyle::SP_ArrowDown, this), "Download", "Download");
    uploadAct_ = make(themed("go-up", QStyle::SP_ArrowUp, this), "Upload", tr("Upload"));
    deleteAct_ =
        make(themed("edit-delete", QStyle::SP_TrashIcon, this), tr("Delete"), "Delete    (DEL)");
    foldersAct_ = make(themed("folder", QStyle::SP_DirIcon, this), tr("Folders"), tr("Folders"));
    foldersAct_->setCheckable(true);
    searchAct_ = make(themed("edit-find", QStyle::SP_FileDialogContentsView, this), tr("Search"),
                      tr("Search"));
    syncAct_ = make(bothWaysIcon(this), tr("Syncronize"), "Syncronize...");
    goAct_ = make(themed("go-jump", QStyle::SP_ArrowRight, this), tr("Go"), tr("Go"));
    // Back and Forward start disabled, and enableToolbar leaves both out of its list, so logging
    // in does not turn them on.
    backAct_->setEnabled(false);
    forwardAct_->setEnabled(false);
    // These object names are the keys that item() and the menu rules use to find actions.
    // foldersAct_ and refreshAct_ also sit in menus, where applyState matches items by name.
    const std::pair<QAction*, const char*> names[] = {
        {backAct_, "SpeedButton6"},   {forwardAct_, "SpeedButton7"}, {upAct_, "SpeedButton2"},
        {searchAct_, "SpeedButton8"}, {foldersAct_, "Folders1"},     {downloadAct_, "SpeedButton3"},
        {syncAct_, "SpeedButton5"},   {deleteAct_, "SpeedButton9"},  {refreshAct_, "Refresh2"},
        {stopAct_, "SpeedButton1"},   {goAct_, "SpeedButton10"},     {uploadAct_, "Upload2"}};
    for (const auto& [a, name] : names)
        a->setObjectName(name);

    // Reconnect and Close have no icon and no toolbar button; they appear only in the Tools and
    // File menus, under the names "Reconnect1" and "Exit1".
    reconnectAct_ = new QAction(tr("Reconnect"), this);
    reconnectAct_->setObjectName("Reconnect1");
    closeAct_ = new QAction(tr("Close"), this);
    closeAct_->setObjectName("Exit1");

    // Stop bypasses doCommand: it has to reach the command that is running.
    connect(stopAct_, &QAction::triggered, this, [this] {
        // With no engine yet, Stop does nothing.
        if (engine_)
            engine_->stop(StopWord::Abort);
    });
    // Refresh sends the same "RELO" command as the Refresh items in both pop-ups, and the address
    // box and message pane trigger this action rather than sending it themselves.
    connect(refreshAct_, &QAction::triggered, this, [this] { doCommand("RELO"); });
    // showFolders also sets the check. Setting a check to the value it already has emits nothing,
    // so the toggle and the call cannot loop.
    connect(foldersAct_, &QAction::toggled, this, &SessionWindow::showFolders);
    connect(reconnectAct_, &QAction::triggered, this, &SessionWindow::askReconnect);
    connect(downloadAct_, &QAction::triggered, this, &SessionWindow::downloadButton);
    connect(uploadAct_, &QAction::triggered, this, [this] { uploadFiles(false); });
    // Whether the tree or the list is the target is decided when the action fires, from the focus
    // at that moment.
    connect(deleteAct_, &QAction::triggered, this, [this] {
        if (treeHasFocus())
            deleteTreeNode();
        else
            deleteSelectedItems();
    });
    connect(searchAct_, &QAction::triggered, this, [this] { searchFrom(SearchOrigin::Toolbar); });
    connect(syncAct_, &QAction::triggered, this, &SessionWindow::synchronise);
    connect(closeAct_, &QAction::triggered, this, &QWidget::close);
}

// Needs buildActions and buildMenus to have run, because it adds their actions and appends to
// viewMenu_. buildPopups needs list_ and tree_ from here, so it must run after.
void SessionWindow::buildLayout() {
    buttonsBar_ = addToolBar(tr("Standard buttons"));
    buttonsBar_->setObjectName("StandardButtons");
    buttonsBar_->setMovable(false);
    // The 22-pixel size matches the pixmap bothWaysIcon composes, so the Synchronise button is not
    // rescaled.
    buttonsBar_->setIconSize(QSize(22, 22));
    buttonsBar_->addAction(backAct_);
    buttonsBar_->addAction(forwardAct_);
    buttonsBar_->addAction(upAct_);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(searchAct_);
    buttonsBar_->addAction(foldersAct_);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(downloadAct_);
    buttonsBar_->addAction(uploadAct_);
    buttonsBar_->addAction(syncAct_);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(deleteAct_);
    buttonsBar_->addAction(refreshAct_);
    buttonsBar_->addAction(stopAct_);
    // The transfer buttons carry their captions; their arrows alone would read like Up.
    for (QAction* a : {downloadAct_, uploadAct_})
        if (auto* b = qobject_cast<QToolButton*>(buttonsBar_->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The break puts the address bar on its own row below the buttons.
    addToolBarBreak();
    addressBar_ = addToolBar(tr("Address bar"));
    addressBar_->setObjectName("AddressBar");
    addressBar_->setMovable(false);
    auto* label = new QLabel(tr("Address "), addressBar_);
    addressBar_->addWidget(label);
    addressBox_ = new AddressBox(addressBar_);
    addressBar_->addWidget(addressBox_);
    label->setBuddy(addressBox_);
    addressBox_->setAccessibleName(tr("Address"));
    connect(addressBox_, &AddressBox::refreshRequested, refreshAct_, &QAction::trigger);
    addressBar_->addAction(goAct_);
    // widgetForAction can return null, so goButton_ may stay null and every use is guarded.
    goButton_ = qobject_cast<QToolButton*>(addressBar_->widgetForAction(goAct_));
    if (goButton_)
        goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    pane_ = new MessagePane(this);
    connect(pane_, &MessagePane::refreshRequested, refreshAct_, &QAction::trigger);

    tree_ = new FolderTree(this);
    list_ = new FileListView(this);
    // List status goes to panels 0 and 1, for the object count and the size. Panel 2 keeps its
    // "(Unknown)" unless other code sets it.
    connect(list_, &FileListView::statusChanged, this,
            [this](const QString& objects, const QString& size) {
                panels_[0]->setText(objects);
                panels_[1]->setText(size);
            });
    // Entries the list skips as hidden are reported as lines in the message pane.
    connect(list_, &FileListView::hiddenEntrySkipped, pane_, &MessagePane::appendOwnLine);
    horizontal_ = new QSplitter(Qt::Horizontal, this);
    horizontal_->addWidget(tree_);
    horizontal_->addWidget(list_);
    // The list takes any extra width, and neither pane can be dragged down to nothing.
    horizontal_->setStretchFactor(1, 1);
    horizontal_->setChildrenCollapsible(false);
    // The tree stays hidden until Folders is checked, through showFolders.
    tree_->hide();

    vertical_ = new QSplitter(Qt::Vertical, this);
    vertical_->addWidget(pane_);
    vertical_->addWidget(horizontal_);
    vertical_->setStretchFactor(1, 1);
    // These are starting heights: 130 for the message pane and 300 for the tree and list. When the
    // window grows, the extra height goes to the lower part.
    vertical_->setSizes({130, 300});
    setCentralWidget(vertical_);

    // The loop fills every slot of panels_ with a label. resizeEvent and the texts below use
    // indexes 0 to 2.
    for (auto*& panel : panels_) {
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
    }
    lockPanel_ = new QLabel(this);
    lockPanel_->setObjectName("LockPanel");
    lockPanel_->setPixmap(lockPixmap(*lockPanel_));
    lockPanel_->setAccessibleName("Encrypted (TLS)");
    lockPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lockPanel_->hide();
    // As a permanent widget the lock sits at the right end, and temporary status messages do not
    // cover it. It stays hidden until other code shows it.
    statusBar()->addPermanentWidget(lockPanel_);
    panels_[0]->setText("0 objects");
    panels_[1]->setText("-");
    panels_[2]->setText("(Unknown)");
    // Called with null, it sizes the panels for the current width once, without passing a fake
    // event to QMainWindow.
    resizeEvent(nullptr);

    Navigator::Controls nc;
    nc.window = this;
    nc.back = backAct_;
    nc.forward = forwardAct_;
    nc.up = upAct_;
    nc.go = goAct_;
    // Only buttons that actually exist are passed on; an action with no widget is skipped.
    for (QAction* a : {backAct_, forwardAct_})
        if (QWidget* b = buttonsBar_->widgetForAction(a))
            nc.historyButtons.push_back(b);
    nc.address = addressBox_;
    nc.tree = tree_;
    nc.list = list_;
    Navigator::Engine ne;
    ne.doCommand = [this](const std::string& command) { return doCommand(command); };
    // With no engine the navigator sees "/" as the current path and an empty list of known paths.
    ne.currentPath = [this] { return engine_ ? engine_->currentPath() : std::string("/"); };
    ne.knownPaths = [this] {
        return engine_ ? engine_->knownRemotePaths() : std::vector<std::string>();
    };
    nav_ = new Navigator(nc, std::move(ne), this);

    // The list's styles and sort keys belong to the View menu.
    viewMenu_->addSeparator();
    // These are appended after the View items that buildMenus created, so they come last in that
    // menu.
    viewMenu_->addActions(list_->styleActions());
    QMenu* arrange = viewMenu_->addMenu(tr("Arrange Icons By"));
    arrange->addActions(list_->arrangeActions());
    viewMenu_->addAction(refreshAct_);
    try {
        // If the stored style cannot be read, the failure is only traced and the list keeps the
        // style it started with.
        list_->applyViewStyle(getViewStyle());
    } catch (const std::exception& e) {
        debugTrace(std::string("View style not read: ") + e.what());
    }
}

void SessionWindow::resizeEvent(QResizeEvent* event) {
    if (event)
        QMainWindow::resizeEvent(event);
    // statusPanelWidths derives all three widths from the window width on every resize. A null
    // event is accepted, and only a real one reaches the base handler.
    const auto widths = statusPanelWidths(width());
    for (int i = 0; i < 3; ++i)
        panels_[i]->setFixedWidth(widths[static_cast<std::size_t>(i)]);
}

// items and targets pair up by index, so the two arrays must stay in the same order. Each check is
// set before its toggled connection exists, so visibility is set explicitly here. The setters
// wired to triggered in buildMenus are not run by setChecked, so loading a setting never writes it
// back. Needs both buildMenus and buildLayout to have run.
void SessionWindow::applyLayoutSettings() {
    const std::pair<QAction*, bool (*)()> items[] = {
        {viewButtonsAct_, &getStandardButtonsVisible},
        {viewAddressAct_, &getAddressbarVisible},
        {viewStatusAct_, &getStatusbarVisible},
        {viewMessagesAct_, &getFTPMessagesVisible},
    };
    QWidget* targets[] = {buttonsBar_, addressBar_, statusBar(), pane_};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* a = items[i].first;
        QWidget* w = targets[i];
        // A getter that throws a std::exception counts as visible, through layoutSetting.
        a->setChecked(layoutSetting(items[i].second));
        w->setVisible(a->isChecked());
        connect(a, &QAction::toggled, w, &QWidget::setVisible);
    }
}

void SessionWindow::showFolders(bool show) {
    tree_->setVisible(show);
    // The guard keeps the check in step when this is called directly, not from the toggle.
    if (foldersAct_->isChecked() != show)
        foldersAct_->setChecked(show);
}

void SessionWindow::enableToolbar(bool on) {
    // Upload too: before the login it could only wait for the engine.
    for (QAction* a : {stopAct_, upAct_, downloadAct_, uploadAct_, refreshAct_, searchAct_,
                       deleteAct_, foldersAct_, goAct_, syncAct_})
        a->setEnabled(on);
    addressBox_->setEnabled(on);
}

} // namespace tandrel
