/*
 * Builds the session window's controls once, in the constructor. The actions come first, because
 * the layout then places them on the toolbars and hands Back, Forward, Up and Go to the Navigator
 * along with the address box, the tree and the list. Every widget is parented to the window and
 * kept here as a plain pointer. applyLayoutSettings ties the View menu's switches to the bars and
 * the pane; statusText, enableToolbar, resizePanels and showFolders change the window as the
 * session goes on. Icons come from the desktop theme where it has one and from the style
 * otherwise, while the lock is always drawn.
 */
#include "core/window/SessionLayout.h"

#include "core/window/AddressBox.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/Navigator.h"
#include "core/window/SessionRules.h"
#include "core/window/TransferWindows.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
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

// A padlock and what protects the connection ("TLS", "SSH"), drawn: no icon theme or emoji
// font can be relied on, and the panel must read the same everywhere.
QPixmap lockPixmap(const QWidget& panel, const QString& text) {
    const QFontMetrics fm(panel.font());
    // The height follows the font but never drops below 14, and the lock takes three quarters of
    // it: a 16-pixel font gives a lock 12 wide, with the text starting at 16.
    const int h = std::max(14, fm.height());
    const int lockW = h * 3 / 4;
    const qreal dpr = panel.devicePixelRatioF();
    // The pixmap is sized in device pixels and then tagged with the ratio, so on a 2x screen it
    // keeps its logical size and stays sharp.
    QPixmap pix(QSize(lockW + 4 + fm.horizontalAdvance(text), h) * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = panel.palette().color(QPalette::WindowText);
    // The body fills the lower half of the height, and the shackle's legs stand 60% of the body's
    // width apart around its centre.
    const QRectF body(0.5, h * 0.45, lockW - 1.0, h * 0.5);
    QPen shackle(ink, std::max(1.5, h / 8.0));
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    const qreal sw = body.width() * 0.6;
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse,
    // which is the shackle's bow.
    p.drawArc(QRectF(body.center().x() - sw / 2, h * 0.1, sw, h * 0.6), 0, 180 * 16);
    // The legs run from the arc's ends at 40% of the height down to the top of the body.
    p.drawLine(QPointF(body.center().x() - sw / 2, h * 0.4),
               QPointF(body.center().x() - sw / 2, body.top()));
    p.drawLine(QPointF(body.center().x() + sw / 2, h * 0.4),
               QPointF(body.center().x() + sw / 2, body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x96, 0x1E));
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setPen(ink);
    p.setFont(panel.font());
    // The text box starts 4 pixels after the lock and spans the full height, so the word is
    // centred vertically beside it.
    p.drawText(QRectF(lockW + 4, 0, fm.horizontalAdvance(text) + 1, h), Qt::AlignVCenter, text);
    return pix;
}

// Reads a layout switch; a tree the installer never prepared shows everything.
bool layoutSetting(bool (*get)()) {
    try {
        return get();
    } catch (const std::exception&) {
        return true;
    }
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
    // The style's icon is built in any case but is used only when the theme has no icon of that
    // name.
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
    // At size 22 each arrow is 14 pixels: up at the top left, down at (8, 8), so the two overlap
    // by 6 pixels on each axis.
    const int half = size * 2 / 3;
    p.drawPixmap(0, 0, w->style()->standardIcon(QStyle::SP_ArrowUp).pixmap(half, half));
    p.drawPixmap(size - half, size - half,
                 w->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(half, half));
    p.end();
    return QIcon(pix);
}

} // namespace

SessionLayout::SessionLayout(QMainWindow* window, Navigator::Engine navigation)
    : QObject(window), window_(window) {
    // The actions must exist before the layout, which adds them to the toolbars and passes several
    // of them to the Navigator.
    buildActions();
    buildLayout(std::move(navigation));
}

void SessionLayout::buildActions() {
    QWidget* w = window_;
    auto make = [w](QIcon icon, const QString& text, const QString& hint) {
        auto* a = new QAction(icon, text, w);
        a->setToolTip(hint);
        return a;
    };
    act_.back = make(themed("go-previous", QStyle::SP_ArrowBack, w), tr("Back"), tr("Back"));
    act_.forward =
        make(themed("go-next", QStyle::SP_ArrowForward, w), tr("Forward"), tr("Forward"));
    act_.up = make(themed("go-up", QStyle::SP_FileDialogToParent, w), tr("Up"), "Up");
    act_.stop = make(themed("process-stop", QStyle::SP_BrowserStop, w), tr("Stop"), "Stop");
    act_.refresh =
        make(themed("view-refresh", QStyle::SP_BrowserReload, w), tr("Refresh"), "Refresh    (F5)");
    act_.download = make(themed("go-down", QStyle::SP_ArrowDown, w), "Download", "Download");
    act_.upload = make(themed("go-up", QStyle::SP_ArrowUp, w), "Upload", tr("Upload"));
    act_.del =
        make(themed("edit-delete", QStyle::SP_TrashIcon, w), tr("Delete"), "Delete    (DEL)");
    act_.folders = make(themed("folder", QStyle::SP_DirIcon, w), tr("Folders"), tr("Folders"));
    act_.folders->setCheckable(true);
    act_.search =
        make(themed("edit-find", QStyle::SP_FileDialogContentsView, w), tr("Search"), tr("Search"));
    act_.sync = make(bothWaysIcon(w), tr("Syncronize"), "Syncronize...");
    act_.go = make(themed("go-jump", QStyle::SP_ArrowRight, w), tr("Go"), tr("Go"));
    // Back and Forward start disabled and go to the Navigator below along with their buttons;
    // enableToolbar never changes them.
    act_.back->setEnabled(false);
    act_.forward->setEnabled(false);
    // Each action gets a fixed object name, so it can be found by that name.
    const std::pair<QAction*, const char*> names[] = {
        {act_.back, "backAction"},       {act_.forward, "forwardAction"},
        {act_.up, "upAction"},           {act_.search, "searchButtonAction"},
        {act_.folders, "foldersAction"}, {act_.download, "downloadButtonAction"},
        {act_.sync, "syncAction"},       {act_.del, "deleteButtonAction"},
        {act_.refresh, "refreshAction"}, {act_.stop, "stopAction"},
        {act_.go, "goAction"},           {act_.upload, "uploadAction"}};
    for (const auto& [a, name] : names)
        a->setObjectName(name);

    // Reconnect and Close stay off the toolbar, so they have no icon or tip; Close simply closes
    // the window.
    act_.reconnect = new QAction(tr("Reconnect"), w);
    act_.reconnect->setObjectName("reconnectAction");
    act_.close = new QAction(tr("Close"), w);
    act_.close->setObjectName("closeAction");

    // showFolders sets the check only when it differs, so a toggle and the call it starts end
    // after one round.
    connect(act_.folders, &QAction::toggled, this, &SessionLayout::showFolders);
    connect(act_.close, &QAction::triggered, window_, &QWidget::close);
}

void SessionLayout::buildLayout(Navigator::Engine navigation) {
    buttonsBar_ = window_->addToolBar(tr("Standard buttons"));
    buttonsBar_->setObjectName("StandardButtons");
    buttonsBar_->setMovable(false);
    buttonsBar_->setIconSize(QSize(22, 22));
    buttonsBar_->addAction(act_.back);
    buttonsBar_->addAction(act_.forward);
    buttonsBar_->addAction(act_.up);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(act_.search);
    buttonsBar_->addAction(act_.folders);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(act_.download);
    buttonsBar_->addAction(act_.upload);
    buttonsBar_->addAction(act_.sync);
    buttonsBar_->addSeparator();
    buttonsBar_->addAction(act_.del);
    buttonsBar_->addAction(act_.refresh);
    buttonsBar_->addAction(act_.stop);
    // The transfer buttons carry their captions; their arrows alone would read like Up.
    for (QAction* a : {act_.download, act_.upload})
        if (auto* b = qobject_cast<QToolButton*>(buttonsBar_->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The break puts the address bar on a row of its own below the buttons.
    window_->addToolBarBreak();
    addressBar_ = window_->addToolBar(tr("Address bar"));
    addressBar_->setObjectName("AddressBar");
    addressBar_->setMovable(false);
    auto* label = new QLabel(tr("Address "), addressBar_);
    addressBar_->addWidget(label);
    addressBox_ = new AddressBox(addressBar_);
    addressBar_->addWidget(addressBox_);
    label->setBuddy(addressBox_);
    addressBox_->setAccessibleName(tr("Address"));
    // Refresh requests from the address box and from the message pane both go through the one
    // Refresh action, so they do what its button does.
    connect(addressBox_, &AddressBox::refreshRequested, act_.refresh, &QAction::trigger);
    addressBar_->addAction(act_.go);
    goButton_ = qobject_cast<QToolButton*>(addressBar_->widgetForAction(act_.go));
    if (goButton_)
        goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    pane_ = new MessagePane(window_);
    connect(pane_, &MessagePane::refreshRequested, act_.refresh, &QAction::trigger);

    tree_ = new FolderTree(window_);
    list_ = new FileListView(window_);
    // Panels 0 and 1 show the list's object count and size text as the list reports them;
    // otherwise panel 2 changes only through statusText.
    connect(list_, &FileListView::statusChanged, this,
            [this](const QString& objects, const QString& size) {
                panels_[0]->setText(objects);
                panels_[1]->setText(size);
            });
    connect(list_, &FileListView::hiddenEntrySkipped, pane_, &MessagePane::appendOwnLine);
    horizontal_ = new QSplitter(Qt::Horizontal, window_);
    horizontal_->addWidget(tree_);
    horizontal_->addWidget(list_);
    // The list takes all the extra width, neither side can be collapsed to nothing, and the tree
    // stays hidden until showFolders shows it.
    horizontal_->setStretchFactor(1, 1);
    horizontal_->setChildrenCollapsible(false);
    tree_->hide();

    vertical_ = new QSplitter(Qt::Vertical, window_);
    vertical_->addWidget(pane_);
    vertical_->addWidget(horizontal_);
    vertical_->setStretchFactor(1, 1);
    // The message pane sits above the tree and the list, starting at 130 against 300 pixels; the
    // lower part takes any extra height.
    vertical_->setSizes({130, 300});
    window_->setCentralWidget(vertical_);

    // The three status panels get fixed widths from resizePanels. The lock is added as a permanent
    // widget at the right end of the bar and stays hidden until statusText sees an encrypted
    // connection.
    for (auto*& panel : panels_) {
        panel = new QLabel(window_);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window_->statusBar()->addWidget(panel);
    }
    lockPanel_ = new QLabel(window_);
    lockPanel_->setObjectName("LockPanel");
    lockPanel_->setPixmap(lockPixmap(*lockPanel_, "TLS"));
    lockPanel_->setAccessibleName("Encrypted (TLS)");
    lockPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lockPanel_->hide();
    window_->statusBar()->addPermanentWidget(lockPanel_);
    panels_[0]->setText("0 objects");
    panels_[1]->setText("-");
    panels_[2]->setText("(Unknown)");
    // These are the starting widths for the window's current width; later ones come through
    // resizePanels.
    resizePanels(window_->width());

    Navigator::Controls nc;
    nc.window = window_;
    nc.back = act_.back;
    nc.forward = act_.forward;
    nc.up = act_.up;
    nc.go = act_.go;
    // Only buttons the toolbar actually made are passed on as history buttons.
    for (QAction* a : {act_.back, act_.forward})
        if (QWidget* b = buttonsBar_->widgetForAction(a))
            nc.historyButtons.push_back(b);
    nc.address = addressBox_;
    nc.tree = tree_;
    nc.list = list_;
    nav_ = new Navigator(nc, std::move(navigation), window_);

    // If the view style can't be read, the failure is traced and the list keeps the style it was
    // made with.
    try {
        list_->applyViewStyle(getViewStyle());
    } catch (const std::exception& e) {
        debugTrace(std::string("View style not read: ") + e.what());
    }
}

void SessionLayout::resizePanels(int windowWidth) {
    // Only the first three widths are used, one for each panel in order.
    const auto widths = statusPanelWidths(windowWidth);
    for (int i = 0; i < 3; ++i)
        panels_[i]->setFixedWidth(widths[static_cast<std::size_t>(i)]);
}

void SessionLayout::applyLayoutSettings(const Switches& switches) {
    // Each switch is paired by index with its setting and with the widget it shows: 0 the standard
    // buttons, 1 the address bar, 2 the status bar, 3 the message pane.
    const std::pair<QAction*, bool (*)()> items[] = {
        {switches[0], &getStandardButtonsVisible},
        {switches[1], &getAddressbarVisible},
        {switches[2], &getStatusbarVisible},
        {switches[3], &getFTPMessagesVisible},
    };
    QWidget* targets[] = {buttonsBar_, addressBar_, window_->statusBar(), pane_};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        QAction* a = items[i].first;
        QWidget* w = targets[i];
        // setChecked runs before the connect, so its toggle reaches no widget yet, and the next
        // line applies the state by hand; later toggles show or hide the widget directly.
        a->setChecked(layoutSetting(items[i].second));
        w->setVisible(a->isChecked());
        connect(a, &QAction::toggled, w, &QWidget::setVisible);
    }
}

void SessionLayout::showFolders(bool show) {
    tree_->setVisible(show);
    // Checking first stops a direct call from toggling twice: setChecked emits toggled, which
    // comes back here and finds the two equal.
    if (act_.folders->isChecked() != show)
        act_.folders->setChecked(show);
}

void SessionLayout::showFoldersAt(int width) {
    showFolders(true);
    // The list keeps the rest of the window's width, but at least 100: in an 800-wide window, 200
    // gives 200 and 600, while 750 gives 750 and 100.
    horizontal_->setSizes({width, std::max(window_->width() - width, 100)});
}

void SessionLayout::statusText(const StatusPanels& panels, const std::string& tls) {
    for (int i = 0; i < 3; ++i)
        panels_[i]->setText(QString::fromStdString(panels[static_cast<std::size_t>(i)]));
    // Every change of the connection's state comes with a status line, so the lock follows
    // the control connection here.
    // An SFTP session is protected by SSH, and says so.
    const QString word = tls.rfind("SSH", 0) == 0 ? QStringLiteral("SSH") : QStringLiteral("TLS");
    // The accessible name also records which word is drawn, so the pixmap is redrawn only when the
    // word changes.
    if (lockPanel_->accessibleName() != "Encrypted (" + word + ")") {
        lockPanel_->setPixmap(lockPixmap(*lockPanel_, word));
        lockPanel_->setAccessibleName("Encrypted (" + word + ")");
    }
    // An empty description hides the lock and clears its tip; the word and picture are still
    // brought up to date first, ready for the next time it shows.
    lockPanel_->setVisible(!tls.empty());
    lockPanel_->setToolTip(tls.empty() ? QString()
                                       : QStringLiteral("Encrypted connection: ") +
                                             QString::fromStdString(tls));
}

void SessionLayout::enableToolbar(bool on) {
    // Upload too: before the login it could only wait for the engine.
    for (QAction* a : {act_.stop, act_.up, act_.download, act_.upload, act_.refresh, act_.search,
                       act_.del, act_.folders, act_.go, act_.sync})
        a->setEnabled(on);
    addressBox_->setEnabled(on);
}

} // namespace tandrel
