/*
 * Builds the main session window (toolbars, address bar, message pane, folder tree and file list)
 * and connects them to a Navigator and a TransferWindows helper. Messages from the engine arrive
 * through a QtWindowPort, whose handler sends them to onMessage; commands from the window go
 * through doCommand, which pumps the event loop until the current engine is idle, places the
 * command and waits again. beginSession stores the host's geometry and arms a start timer; startup
 * then applies the layout switches, creates a TFTPThread and starts a repeating watch for its end.
 * Closing is deferred: closeEvent only arms a timer, whose tick saves geometry, hides the window,
 * waits for blockers, asks the engine to quit and arms a crash timer as a last resort.
 */
#include "core/window/TTandrelForm.h"

#include "core/dialogs/TgetPasswordWind.h"
#include "core/engine/TFTPThread.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/ModeQuestions.h"
#include "core/window/Navigator.h"
#include "core/window/TransferWindows.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "qtplatform/messages/QtWindowPort.h"
#include "qtplatform/shell/EventSound.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sys/utsname.h>

namespace tandrel {

namespace {

// Sleep taken by each step of every busy wait in this file, so a wait gives the event loop a turn
// about every 10 ms instead of spinning.
constexpr int kPumpStepMs = 10;
// startup runs this long after beginSession arms the start timer.
constexpr int kStartDelayMs = 100;
constexpr int kCloseDelayMs = 200;
// After quitRequested is set while closing, crashTick ends the process if nothing else has done so
// within 10 s.
constexpr int kCrashDelayMs = 10000;
// Period of the repeating checkEngineEnded watch, so an ended engine is noticed within about a
// quarter second.
constexpr int kEngineWatchMs = 250;

// Reads a layout switch; a tree the installer never prepared shows everything.
bool layoutSetting(bool (*get)()) {
    // Any std::exception from the getter counts as "visible", so a switch that cannot be read
    // leaves its bar shown.
    try {
        return get();
    } catch (const std::exception&) {
        return true;
    }
}

// Prefers the desktop theme's icon by name and falls back to the widget style's standard pixmap
// when the theme has none.
QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* w) {
    return QIcon::fromTheme(name, w->style()->standardIcon(fallback));
}

// Up and down arrows side by side: the style has no picture for "both ways".
QIcon bothWaysIcon(const QWidget* w) {
    if (QIcon::hasThemeIcon("emblem-synchronizing"))
        return QIcon::fromTheme("emblem-synchronizing");
    // 22 matches the toolbar icon size set in buildLayout.
    const int size = 22;
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    // With integer division half is 14, so the up arrow sits at (0,0) and the down arrow at (8,8),
    // overlapping diagonally.
    const int half = size * 2 / 3;
    p.drawPixmap(0, 0, w->style()->standardIcon(QStyle::SP_ArrowUp).pixmap(half, half));
    p.drawPixmap(size - half, size - half,
                 w->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(half, half));
    // The painter must release the pixmap before it is copied into the icon.
    p.end();
    return QIcon(pix);
}

// One step of a busy wait: sleep, then handle queued events, so the messages and timers the caller
// is waiting for can still run.
void pumpOnce() {
    QThread::msleep(kPumpStepMs);
    QCoreApplication::processEvents();
}

} // namespace

// Actions are built before the menus and the layout because both add them; the layout comes before
// TransferWindows because that helper needs list_ for drops.
TTandrelForm::TTandrelForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TandrelForm");
    setWindowTitle(kProgramTitle);
    setWindowIcon(themed("folder-remote", QStyle::SP_DriveNetIcon, this));
    resize(kRestoredWidth, kRestoredHeight);

    const std::string install = installDir();
    // An empty install directory falls back to the root.
    homeDir_ = install.empty() ? "/" : install;
    debugTrace("Tandrel initialization started!!! " + getVersionNumber());
    debugTrace("Loading home dir: " + homeDir_);
    utsname os{};
    // If uname fails, the OS line is simply not traced.
    if (uname(&os) == 0)
        debugTrace(std::string("OS:") + os.sysname + " " + os.release + " build: " + os.version +
                   " platID: " + os.machine);

    buildActions();
    buildMenus();
    buildLayout();
    passwordWind_ = new TgetPasswordWind(this);
    // Each hook reads engine_ when it is called, so after a reconnect the transfer windows talk to
    // the new engine.
    TransferWindows::Hooks transferHooks;
    transferHooks.engine = [this] { return engine_; };
    transferHooks.sessionCaption = [this] { return sessionCaption(host_.get()); };
    transferHooks.doCommand = [this](const std::string& c) { return doCommand(c); };
    transferHooks.selectedRemotePaths = [this] {
        // Selected names are joined to the engine's current folder, or to "/" while there is no
        // engine.
        return selectedRemotePaths(*list_, engine_ ? engine_->currentPath() : std::string("/"));
    };
    transfers_ = new TransferWindows(this, std::move(transferHooks));
    // A visible progress window holds up closing (see closeMustWait).
    for (QWidget* w : transfers_->progressWindows())
        addCloseBlocker(w);
    transfers_->acceptFileDrops(list_);
    // triggered passes its checked flag, false for these non-checkable actions, so the buttons
    // call download(false) and upload(false), the non-threaded forms.
    connect(downloadAct_, &QAction::triggered, transfers_, &TransferWindows::download);
    connect(uploadAct_, &QAction::triggered, transfers_, &TransferWindows::upload);
    // Nothing to act on until the engine has logged in; Reconnect only once it has ended.
    enableToolbar(false);
    reconnectAct_->setEnabled(false);

    port_ = std::make_unique<QtWindowPort>(this);
    // Every message the engine posts through the port ends up in onMessage on this thread.
    port_->setHandler([this](const WindowMessage& m) { onMessage(m); });
    // Default exit; setProcessExit can replace it, and every exit path below calls exitProcess.
    exitProcess_ = [](int code) {
        // Nothing is left to save: the settings tree commits every write at once, and the
        // engine may still hold locks that normal destruction would wait for.
        std::fflush(nullptr);
        std::_Exit(code);
    };

    // Each timer is single-shot, owned by the window and bound to one slot; engineWatch_ is
    // switched to repeating just after.
    auto timer = [this](int ms, void (TTandrelForm::*slot)()) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    startTimer_ = timer(kStartDelayMs, &TTandrelForm::startup);
    // The zero interval is replaced by execDelayedCommand before each start.
    delayedCommandTimer_ = timer(0, &TTandrelForm::delayedCommandTick);
    likeToClose_ = timer(kCloseDelayMs, &TTandrelForm::likeToCloseTick);
    crashTimer_ = timer(kCrashDelayMs, &TTandrelForm::crashTick);
    engineWatch_ = timer(kEngineWatchMs, &TTandrelForm::checkEngineEnded);
    engineWatch_->setSingleShot(false);

    // The connection is kept so likeToCloseTick can cut activation handling once closing starts.
    activation_ = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                          &TTandrelForm::onActvt);
}

TTandrelForm::~TTandrelForm() {
    // Senders and askers are released first, so that no engine waits on a window that is gone.
    port_->shutdown();
    // Every engine created during the session, not only the current one, is told to quit before it
    // is destroyed.
    for (auto& e : engines_)
        e->quitRequested = true;
    engines_.clear();
    port_.reset();
}

std::string TTandrelForm::getVersionNumber() {
    // The version stamp is read from the running executable's file.
    return platform::readStamp(QCoreApplication::applicationFilePath().toStdString());
}

void TTandrelForm::setProcessExit(std::function<void(int)> exitProcess) {
    // Replaces the exit used by mainThreadQuit, checkEngineEnded, likeToCloseTick and crashTick.
    exitProcess_ = std::move(exitProcess);
}

void TTandrelForm::addCloseBlocker(QWidget* window) {
    // closeMustWait tests each entry for null before asking whether it is visible.
    closeBlockers_.emplace_back(window);
}

void TTandrelForm::exitProcess(int code) {
    exitProcess_(code);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TTandrelForm::buildActions() {
    auto make = [this](QIcon icon, const QString& text, const QString& hint) {
        auto* a = new QAction(icon, text, this);
        a->setToolTip(hint);
        return a;
    };
    // Back and Forward start disabled and enableToolbar never touches them, so only the navigation
    // code changes their state.
    backAct_ = make(themed("go-previous", QStyle::SP_ArrowBack, this), tr("Back"), tr("Back"));
    forwardAct_ =
        make(themed("go-next", QStyle::SP_ArrowForward, this), tr("Forward"), tr("Forward"));
    upAct_ = make(themed("go-up", QStyle::SP_FileDialogToParent, this), tr("Up"), "Up");
    stopAct_ = make(themed("process-stop", QStyle::SP_BrowserStop, this), tr("Stop"), "Stop");
    refreshAct_ = make(themed("view-refresh", QStyle::SP_BrowserReload, this), tr("Refresh"),
                       "Refresh    (F5)");
    downloadAct_ = make(themed("go-down", QStyle::SP_ArrowDown, this), "Download", "Download");
    uploadAct_ = make(themed("go-up", QStyle::SP_ArrowUp, this), "Upload", tr("Upload"));
    deleteAct_ = make(themed("edit-delete", QStyle::SP_TrashIcon, this), tr("Delete"),
                      "Delete    (DEL)");
    foldersAct_ = make(themed("folder", QStyle::SP_DirIcon, this), tr("Folders"), tr("Folders"));
    foldersAct_->setCheckable(true);
    searchAct_ = make(themed("edit-find", QStyle::SP_FileDialogContentsView, this), tr("Search"),
                      tr("Search"));
    syncAct_ = make(bothWaysIcon(this), tr("Syncronize"), "Syncronize...");
    goAct_ = make(themed("go-jump", QStyle::SP_ArrowRight, this), tr("Go"), tr("Go"));
    backAct_->setEnabled(false);
    forwardAct_->setEnabled(false);

    // Reconnect and Close carry no icon; they live only in the menus.
    reconnectAct_ = new QAction(tr("Reconnect"), this);
    reconnectAct_->setObjectName("Reconnect1");
    closeAct_ = new QAction(tr("Close"), this);
    closeAct_->setObjectName("Exit1");

    // Stop bypasses doCommand: it has to reach the command that is running.
    connect(stopAct_, &QAction::triggered, this, [this] {
        // interrupt reaches a command that is already running, which doCommand would wait out.
        if (engine_)
            engine_->command.interrupt("ABORT");
    });
    // Refresh goes through doCommand, so it waits until the engine is idle and then until RELO has
    // finished.
    connect(refreshAct_, &QAction::triggered, this, [this] { doCommand("RELO"); });
    connect(foldersAct_, &QAction::toggled, this, &TTandrelForm::showFolders);
    connect(reconnectAct_, &QAction::triggered, this, &TTandrelForm::reconnect);
    // Close only asks; closeEvent defers the real shutdown.
    connect(closeAct_, &QAction::triggered, this, &QWidget::close);
}

void TTandrelForm::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(closeAct_);

    // viewMenu_ is kept so buildLayout can later append the list's style and arrange actions, so
    // buildMenus must run first.
    QMenu* view = viewMenu_ = menuBar()->addMenu(tr("&View"));
    QMenu* bars = view->addMenu(tr("Toolbars"));
    // A toggle stores its new value only on triggered, which user clicks emit and setChecked does
    // not, so loading the settings never writes them back; showing and hiding is wired in
    // applyLayoutSettings.
    auto toggle = [this](QMenu* menu, const QString& text, void (*store)(bool)) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [store](bool on) { store(on); });
        return a;
    };
    viewButtonsAct_ = toggle(bars, tr("Standard buttons"), &setStandardButtonsVisible);
    viewAddressAct_ = toggle(bars, tr("&Address bar"), &setAddressbarVisible);
    viewStatusAct_ = toggle(view, tr("Status bar"), &setStatusbarVisible);
    viewMessagesAct_ = toggle(view, tr("&FTP messages"), &setFTPMessagesVisible);
    view->addAction(foldersAct_);
    view->addSeparator();
    view->addAction(refreshAct_);

    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    tools->addAction(reconnectAct_);
}

void TTandrelForm::buildLayout() {
    buttonsBar_ = addToolBar(tr("Standard buttons"));
    buttonsBar_->setObjectName("StandardButtons");
    buttonsBar_->setMovable(false);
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

    // The break puts the address bar on its own row under the buttons.
    addToolBarBreak();
    addressBar_ = addToolBar(tr("Address bar"));
    addressBar_->setObjectName("AddressBar");
    addressBar_->setMovable(false);
    auto* label = new QLabel(tr("Address "), addressBar_);
    addressBar_->addWidget(label);
    addressBox_ = new AddressBox(addressBar_);
    addressBar_->addWidget(addressBox_);
    // A refresh asked for by the address box goes through refreshAct_, so it becomes the same RELO
    // command.
    connect(addressBox_, &AddressBox::refreshRequested, refreshAct_, &QAction::trigger);
    addressBar_->addAction(goAct_);
    goButton_ = qobject_cast<QToolButton*>(addressBar_->widgetForAction(goAct_));
    // The cast can fail; only a button that was found gets its caption beside the icon.
    if (goButton_)
        goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    pane_ = new MessagePane(this);
    connect(pane_, &MessagePane::refreshRequested, refreshAct_, &QAction::trigger);

    tree_ = new FolderTree(this);
    list_ = new FileListView(this);
    // The list fills the first two status panels; the third is set by the engine's StatusText
    // messages.
    connect(list_, &FileListView::statusChanged, this,
            [this](const QString& objects, const QString& size) {
                panels_[0]->setText(objects);
                panels_[1]->setText(size);
            });
    connect(list_, &FileListView::hiddenEntrySkipped, pane_, &MessagePane::appendOwnLine);

    // Tree on the left, list on the right; the stretch factor gives extra width to the list, and
    // the tree stays hidden until Folders is turned on.
    horizontal_ = new QSplitter(Qt::Horizontal, this);
    horizontal_->addWidget(tree_);
    horizontal_->addWidget(list_);
    horizontal_->setStretchFactor(1, 1);
    horizontal_->setChildrenCollapsible(false);
    tree_->hide();

    // The message pane sits above the tree and list, starting at 130 px against 300.
    vertical_ = new QSplitter(Qt::Vertical, this);
    vertical_->addWidget(pane_);
    vertical_->addWidget(horizontal_);
    vertical_->setStretchFactor(1, 1);
    vertical_->setSizes({130, 300});
    setCentralWidget(vertical_);

    // The reference to each pointer lets the loop fill panels_ in place.
    for (auto*& panel : panels_) {
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
    }
    panels_[0]->setText("0 objects");
    panels_[1]->setText("-");
    panels_[2]->setText("(Unknown)");
    // A null event skips the base handler and only sizes the panels for the current width.
    resizeEvent(nullptr);

    Navigator::Controls nc;
    nc.window = this;
    nc.back = backAct_;
    nc.forward = forwardAct_;
    nc.up = upAct_;
    nc.go = goAct_;
    for (QAction* a : {backAct_, forwardAct_})
        if (QWidget* b = buttonsBar_->widgetForAction(a))
            nc.historyButtons.push_back(b);
    nc.address = addressBox_;
    nc.tree = tree_;
    nc.list = list_;
    Navigator::Engine ne;
    ne.doCommand = [this](const std::string& command) { return doCommand(command); };
    // Both engine hooks read engine_ on each call and fall back to "/" or an empty list while
    // there is no engine.
    ne.currentPath = [this] { return engine_ ? engine_->currentPath() : std::string("/"); };
    ne.knownPaths = [this] {
        return engine_ ? engine_->knownRemotePaths() : std::vector<std::string>();
    };
    nav_ = new Navigator(nc, std::move(ne), this);

    // The list's styles and sort keys belong to the View menu.
    viewMenu_->addSeparator();
    viewMenu_->addActions(list_->styleActions());
    QMenu* arrange = viewMenu_->addMenu(tr("Arrange Icons By"));
    arrange->addActions(list_->arrangeActions());
    // If the view style cannot be read, it is only traced and the list keeps the style it already
    // had.
    try {
        list_->applyViewStyle(getViewStyle());
    } catch (const std::exception& e) {
        debugTrace(std::string("View style not read: ") + e.what());
    }
}

void TTandrelForm::resizeEvent(QResizeEvent* event) {
    if (event)
        QMainWindow::resizeEvent(event);
    // statusPanelWidths gives three widths, one for each panel, from the window's width.
    const auto widths = statusPanelWidths(width());
    for (int i = 0; i < 3; ++i)
        panels_[i]->setFixedWidth(widths[static_cast<std::size_t>(i)]);
}

void TTandrelForm::applyLayoutSettings() {
    // The four actions and the four targets below are paired by index, so the two arrays must stay
    // in the same order.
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
        // The check is set before the connection exists, so the first visibility is applied
        // directly on the next line.
        a->setChecked(layoutSetting(items[i].second));
        w->setVisible(a->isChecked());
        connect(a, &QAction::toggled, w, &QWidget::setVisible);
    }
}

// When called from toggled the action is already in step and nothing more happens; from
// beginSession, setChecked emits toggled, which calls back here once more as a no-op.
void TTandrelForm::showFolders(bool show) {
    tree_->setVisible(show);
    if (foldersAct_->isChecked() != show)
        foldersAct_->setChecked(show);
}

// Disables or enables the session buttons and the address box together; Back, Forward and
// Reconnect are handled elsewhere.
void TTandrelForm::enableToolbar(bool on) {
    // Upload too: before the login it could only wait for the engine.
    for (QAction* a : {stopAct_, upAct_, downloadAct_, uploadAct_, refreshAct_, searchAct_,
                       deleteAct_, foldersAct_, goAct_, syncAct_})
        a->setEnabled(on);
    addressBox_->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------
// Start

void TTandrelForm::beginSession(const ThostInfo& info, std::string pendingStartCommand) {
    // Kept for onLoginCompleted, which runs it after each login.
    pendingStartCommand_ = std::move(pendingStartCommand);
    ThostInfo h = info;
    // A first visit stores the window's own geometry; the window manager places it.
    h.posHeight = height();
    h.posWidth = width();
    h.posTop = y();
    h.posLeft = x();
    // Seeded with the current geometry, which stays in place when getHostInfoFromReg reports a
    // first visit.
    const bool firstVisit = getHostInfoFromReg(h);
    host_.set(h);

    // A stored top of -1 means the window was closed maximized.
    if (h.posTop == -1) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!firstVisit) {
        resize(h.posWidth, h.posHeight);
        move(h.posLeft, h.posTop);
    }
    // folderView is the stored tree width, -1 when the tree was hidden; the list gets the rest but
    // at least 100 px, e.g. 800 wide with 200 gives {200, 600}, and 250 wide gives {200, 100}.
    if (h.folderView != -1) {
        showFolders(true);
        horizontal_->setSizes({h.folderView, std::max(width() - h.folderView, 100)});
    }
    setWindowTitle(kProgramTitle);
    startTimer_->start();
}

void TTandrelForm::startup() {
    // Cleared so that activation raises the session's dialogs again.
    shuttingDown_ = false;
    debugTrace("Clearing lists.");
    applyLayoutSettings();
    pane_->appendLine(kProgramTitle, Qt::red);
    startEngine();
    const ThostInfo h = host_.get();
    setWindowTitle(sessionCaption(h));
    tree_->setRoot(QString::fromStdString(h.host));
    engineWatch_->start();
}

void TTandrelForm::startEngine() {
    debugTrace("Starting FTP Thread...");
    // engines_ keeps every engine created, ended ones included, until the window is destroyed;
    // engine_ always points at the newest.
    engines_.push_back(std::make_unique<TFTPThread>(*port_, host_));
    engine_ = engines_.back().get();
    // Reset so that the new engine's end is announced again.
    endedNoticeShown_ = false;
    // The toolbar stays off until this engine reports MsgLoginCompleted.
    enableToolbar(false);
    reconnectAct_->setEnabled(false);
    engine_->start();
    debugTrace("FTP Thread Started!");
}

// Runs every 250 ms while the session is open and does nothing until the current engine has ended.
void TTandrelForm::checkEngineEnded() {
    if (!engine_ || !engine_->ended)
        return;
    // An engine that gives up during its start-up says no goodbye: closing ends here.
    if (closing_ && engine_->quitRequested) {
        engineWatch_->stop();
        exitProcess(0);
        return;
    }
    // The ended notice is shown once for each engine, and never while closing.
    if (endedNoticeShown_ || closing_)
        return;
    // Nothing will take a command any more; the session can only be opened again.
    endedNoticeShown_ = true;
    enableToolbar(false);
    reconnectAct_->setEnabled(true);
    pane_->appendLine("The session has ended. Use Tools > Reconnect to connect again.", Qt::red);
}

// An ended engine is replaced by a fresh one; a live engine is sent RECO instead.
void TTandrelForm::reconnect() {
    if (closing_ || !engine_)
        return;
    if (engine_->ended) {
        pane_->appendLine("Reconnecting...", Qt::black);
        startEngine();
    } else {
        doCommand("RECO");
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TTandrelForm::waitWhileEngineBusy(TFTPThread* engine) {
    // Pumps in 10 ms steps until the command slot is idle, giving up as soon as the engine has
    // ended, even if that happens right after it became idle.
    while (!engine->command.isIdle()) {
        if (engine->ended)
            return false;
        pumpOnce();
    }
    return !engine->ended;
}

// The engine is read once so that a reconnect during the pumping cannot move the command to
// another engine; returns true only if the command was placed and the engine is idle and alive
// afterwards.
bool TTandrelForm::doCommand(const std::string& command) {
    TFTPThread* engine = engine_;
    if (!engine)
        return false;
    // Only the first four characters are traced, e.g. "RELO".
    debugTrace("doCommand: " + command.substr(0, 4));
    // The engine may slip its own keep-alive in between the wait and the placing.
    do {
        if (!waitWhileEngineBusy(engine))
            return false;
    } while (!engine->command.place(command));
    return waitWhileEngineBusy(engine);
}

// Arms the command and its repeat count on delayed_, then starts the timer with the given
// interval.
void TTandrelForm::execDelayedCommand(const std::string& command, int intervalMs, int times) {
    delayedCommandTimer_->setInterval(intervalMs);
    delayed_.arm(command, times);
    delayedCommandTimer_->start();
}

void TTandrelForm::delayedCommandTick() {
    // The timer is restarted only after doCommand returns, so repetitions never overlap, and only
    // while afterRun returns true.
    delayedCommandTimer_->stop();
    doCommand(delayed_.command());
    if (delayed_.afterRun())
        delayedCommandTimer_->start();
}

// ---------------------------------------------------------------------------------------------
// Messages from the engine

void TTandrelForm::onMessage(const WindowMessage& m) {
    switch (m.n) {
    case MsgLoginCompleted:
        onLoginCompleted();
        break;
    case MsgMainThreadQuit:
        mainThreadQuit();
        break;
    case MsgThreadChangedDir:
        threadChangedDir();
        break;
    case MsgListChange:
        onListChange(m);
        break;
    case MsgPortToPasvChange:
    case MsgPasvToPortChange:
        modeChange(m);
        break;
    case MsgSendErrorMessage:
        sendErrorMessage(m);
        break;
    case MsgUpdateFTPMessages:
        updateFTPMessages(m);
        break;
    case MsgStatusText:
        statusText(m);
        break;
    case MsgGetPasswordBox:
        getPasswordBox(m);
        break;
    case MsgPlaySound:
        playEventSound(static_cast<int>(m.wParam));
        break;
    default:
        // Anything not handled above goes to the transfer windows.
        if (transfers_->handle(m))
            break;
        // A question no window answers yet must not hold the engine.
        if (m.reply)
            m.reply->abandon();
        break;
    }
}

void TTandrelForm::onLoginCompleted() {
    enableToolbar(true);
    // Kept: an upload from the file manager is repeated after every reconnect.
    if (!pendingStartCommand_.empty())
        doCommand(pendingStartCommand_);
}

void TTandrelForm::mainThreadQuit() {
    exitProcess(0);
}

QComboBox* TTandrelForm::addressBox() const {
    return addressBox_;
}

void TTandrelForm::threadChangedDir() {
    if (engine_)
        nav_->threadChangedDir();
}

void TTandrelForm::onListChange(const WindowMessage& m) {
    const std::string path = engine_ ? engine_->currentPath() : std::string("/");
    // A status-only notice just recounts the current folder without a new listing.
    if (m.lParam == kStatusOnly) {
        list_->refreshStatus(path);
        return;
    }
    // A payload of another type gives a null listing, which is shown as it is.
    const auto* listing = std::any_cast<std::shared_ptr<const Listing>>(&m.payload);
    // Hidden names are passed on before the listing so they are filtered from this listing.
    if (engine_)
        list_->setHiddenItems(engine_->hiddenItems());
    list_->showListing(listing ? *listing : nullptr, path);
    // The tree's branch for the path gets the folder names the list has just shown.
    tree_->showBranch(path, list_->folderNames());
}

void TTandrelForm::modeChange(const WindowMessage& m) {
    const auto* q = std::any_cast<ModeQuestion>(&m.payload);
    // Both mode directions share one question; the reply text is empty when the payload is
    // missing.
    const bool yes = askModeChange(m.n, q ? q->reply : std::string(), host_, boxes_, this);
    if (m.reply)
        m.reply->answer(yes);
}

void TTandrelForm::sendErrorMessage(const WindowMessage& m) {
    // The sound plays before the box; the engine's reply is answered true once boxes_.error
    // returns.
    playEventSound(6);
    const auto* box = std::any_cast<ErrorBox>(&m.payload);
    boxes_.error(this, QString::fromStdString(box ? box->text : ""));
    if (m.reply)
        m.reply->answer(true);
}

void TTandrelForm::updateFTPMessages(const WindowMessage& m) {
    if (const auto* line = std::any_cast<FtpMessage>(&m.payload))
        pane_->appendLine(QString::fromStdString(line->text), toQColor(line->color));
}

void TTandrelForm::statusText(const WindowMessage& m) {
    // The three strings go to the three panels in order.
    if (const auto* panels = std::any_cast<StatusPanels>(&m.payload))
        for (int i = 0; i < 3; ++i)
            panels_[i]->setText(QString::fromStdString((*panels)[static_cast<std::size_t>(i)]));
}

void TTandrelForm::getPasswordBox(const WindowMessage& m) {
    // The engine plays the prompt's sound itself, just before it asks.
    const auto* q = std::any_cast<PasswordQuestion>(&m.payload);
    // The password window gets the reply object and answers it itself; the user name is empty when
    // the payload is missing.
    passwordWind_->ask(q ? q->user : std::string(), m.reply);
}

// ---------------------------------------------------------------------------------------------
// Activation, restore, close

void TTandrelForm::onActvt(Qt::ApplicationState state) {
    // Only when the application becomes active, and not once crashTick has started forcing the
    // exit.
    if (state != Qt::ApplicationActive || shuttingDown_)
        return;
    if (passwordWind_->isVisible()) {
        passwordWind_->raise();
        passwordWind_->activateWindow();
    }
    transfers_->raiseProgressWindows();
    transfers_->raiseOverwriteQuestion();
}

void TTandrelForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Opened maximized with no remembered size: restoring needs a size of its own.
    if ((old & Qt::WindowMaximized) && !(windowState() & Qt::WindowMaximized) &&
        host_.get().posTop == -1)
        resize(kRestoredWidth, kRestoredHeight);
}

void TTandrelForm::closeEvent(QCloseEvent* event) {
    // The close is always refused here; the timer tick does the real work, and repeated requests
    // neither restart nor add to it.
    event->ignore();
    if (!closing_ && !likeToClose_->isActive())
        likeToClose_->start();
}

bool TTandrelForm::closeMustWait() const {
    for (const auto& w : closeBlockers_)
        if (w && w->isVisible())
            return true;
    // An engine in an edit poll that has not ended also holds up closing.
    return engine_ && engine_->editPollActive && !engine_->ended;
}

void TTandrelForm::likeToCloseTick() {
    if (closing_)
        return;
    closing_ = true;
    disconnect(activation_);

    // A hidden tree is stored as width -1, the value beginSession reads as "no tree".
    const bool treeVisible = tree_->isVisible();
    const int treeWidth = treeVisible ? tree_->width() : -1;
    const StoredGeometry g = geometryToStore(isMaximized(), height(), width(), y(), x(),
                                             treeVisible, treeWidth);
    host_.update([&](ThostInfo& h) { applyStoredGeometry(h, g); });
    saveGeometryToReg(host_.get());

    // Drops stop being accepted once the window is on its way out.
    setAcceptDrops(false);
    debugTrace("Hide main form. [Let thread die for it self.]");
    hide();
    // Waits, pumping events, until no blocker is visible and no edit poll is running.
    while (closeMustWait())
        pumpOnce();
    if (!engine_ || engine_->ended) {
        exitProcess(0); // no engine is left to say goodbye
        return;
    }
    // From here the process ends through MsgMainThreadQuit, through checkEngineEnded seeing the
    // ended engine with quitRequested set, or through crashTick after 10 s.
    engine_->quitRequested = true;
    crashTimer_->start();
}

void TTandrelForm::crashTick() {
    shuttingDown_ = true;
    // The command still in the slot is traced to show what would not let go.
    debugTrace("Thread won't quit, forcing... Current command: " +
               (engine_ ? engine_->command.peek() : std::string()));
    // The port is shut down, left events are handled and one second passes before the forced exit.
    port_->shutdown();
    QCoreApplication::processEvents();
    QThread::msleep(1000);
    exitProcess(0);
}

} // namespace tandrel
