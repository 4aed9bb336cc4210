#include "core/window/SessionWindow.h"

#include "core/dialogs/CertificateDialog.h"
#include "core/dialogs/PasswordPrompt.h"
#include "core/engine/CommandText.h"
#include "core/engine/SessionControl.h"
#include "core/tips/ErrorReportDialog.h"
#include "core/tips/TipWindow.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/FxpSession.h"
#include "core/window/MenuLoader.h"
#include "core/window/MessagePane.h"
#include "core/window/ModeQuestions.h"
#include "core/window/Navigator.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SearchWindow.h"
#include "core/window/SendToTargets.h"
#include "core/window/SmallPrompts.h"
#include "core/window/SyncWizard.h"
#include "core/window/TransferWindows.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "qtplatform/messages/QtWindowPort.h"
#include "qtplatform/shell/EventSound.h"
#include "qtplatform/windows/WindowPlacement.h"
#include "shared/LogFile.h"
#include "shared/NewFileTemplates.h"
#include "shared/Settings.h"
#include "shared/StartMarks.h"
#include "shared/Trace.h"

#include <QAbstractEventDispatcher>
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
#include <filesystem>
#include <iterator>
#include <sys/utsname.h>

namespace tandrel {

namespace {

constexpr int kPumpStepMs = 10;
// The session starts on the first turn of the event loop after the window was created: the
// window is shown by then, and what the start does (layout settings, the first pane line, the
// engine) is in place before its first paint. Waiting longer only delays the connect; the
// engine's first messages reach the window through the same event loop either way.
constexpr int kStartDelayMs = 0;
constexpr int kCloseDelayMs = 200;
constexpr int kCrashDelayMs = 10000;
constexpr int kEngineWatchMs = 250;

// Handles what is waiting, or sleeps until something arrives: an engine message, the engine
// going idle (it wakes this thread) or the step's timer, which bounds the wait for anything
// that wakes nobody. A fixed sleep here cost every synchronous engine message up to a step.
void pumpOnce(QTimer& step) {
    step.start(kPumpStepMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

SessionWindow::SessionWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TandrelForm");
    setWindowTitle(kProgramTitle);
    setWindowIcon(
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon)));
    resize(kRestoredWidth, kRestoredHeight);

    const std::string install = installDir();
    const std::string homeDir = install.empty() ? "/" : install;
    debugTrace("Tandrel initialization started!!! " + getVersionNumber());
    debugTrace("Loading home dir: " + homeDir);
    utsname os{};
    if (uname(&os) == 0)
        debugTrace(std::string("OS:") + os.sysname + " " + os.release + " build: " + os.version +
                   " platID: " + os.machine);

    buildActions();
    buildMenus();
    buildLayout();
    buildPopups();
    watchKeys();
    passwordWind_ = new PasswordPrompt(this);
    certificateWind_ = new CertificateDialog(this);
    TransferWindows::Hooks transferHooks;
    transferHooks.engine = [this] { return engine_; };
    transferHooks.sessionCaption = [this] { return sessionCaption(host_.get()); };
    transferHooks.doCommand = [this](const std::string& c) { return doCommand(c); };
    transferHooks.selectedRemotePaths = [this] {
        return selectedRemotePaths(*list_, engine_ ? engine_->currentPath() : std::string("/"));
    };
    transfers_ = new TransferWindows(this, std::move(transferHooks));
    SmallPrompts::Hooks promptHooks;
    promptHooks.doCommand = [this](const std::string& c) { return doCommand(c); };
    // The engine's folder rather than the address box, whose text may be a half-typed path.
    promptHooks.addressText = [this] { return engine_ ? engine_->currentPath() : "/"; };
    promptHooks.currentPath = promptHooks.addressText;
    promptHooks.host = &host_;
    promptHooks.capabilitiesText = [this] {
        return engine_ ? engine_->capabilitiesText() : std::string();
    };
    promptHooks.hiddenItems = [this] { return engine_ ? engine_->hiddenItems() : list_->hidden(); };
    promptHooks.setHiddenItems = [this](HiddenItems items) {
        if (engine_)
            engine_->setHiddenItems(items);
        list_->setHiddenItems(std::move(items));
    };
    promptHooks.errorBox = [this](QWidget* owner, const QString& text) {
        boxes_.error(owner, text);
    };
    prompts_ = new SmallPrompts(this, std::move(promptHooks));
    for (QWidget* w : transfers_->progressWindows())
        addCloseBlocker(w);
    buildDragAndDrop();
    props_ = new PropertiesWindows(this, {[this] { return host_.get().host; }, {}, {}});
    SyncWizard::Hooks syncHooks;
    syncHooks.doCommand = [this](const std::string& c) { return doCommand(c); };
    syncHooks.interrupt = [this](StopWord word) {
        if (engine_)
            engine_->stop(word);
    };
    syncHooks.names = [this](bool fromTree) { return syncNames(fromTree); };
    syncHooks.hostName = [this] { return host_.get().host; };
    syncHooks.errorBox = [this](QWidget* owner, const QString& text) { boxes_.error(owner, text); };
    sync_ = new SyncWizard(this, std::move(syncHooks));
    buildSearchWindow();
    buildTipAndReport();
    // Nothing to act on until the engine has logged in.
    enableToolbar(false);

    port_ = std::make_unique<QtWindowPort>(this);
    port_->setHandler([this](const WindowMessage& m) { onMessage(m); });
    fxp_ = new FxpSession(*this);
    exitProcess_ = [](int code) {
        // Nothing is left to save: the settings tree commits every write at once, and the
        // engine may still hold locks that normal destruction would wait for.
        std::fflush(nullptr);
        std::_Exit(code);
    };

    auto timer = [this](int ms, void (SessionWindow::*slot)()) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    startTimer_ = timer(kStartDelayMs, &SessionWindow::startup);
    delayedCommandTimer_ = timer(0, &SessionWindow::delayedCommandTick);
    likeToClose_ = timer(kCloseDelayMs, &SessionWindow::likeToCloseTick);
    crashTimer_ = timer(kCrashDelayMs, &SessionWindow::crashTick);
    engineWatch_ = timer(kEngineWatchMs, &SessionWindow::checkEngineEnded);
    engineWatch_->setSingleShot(false);
    pumpStep_ = new QTimer(this);
    pumpStep_->setSingleShot(true);

    activation_ =
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &SessionWindow::onActvt);
}

SessionWindow::~SessionWindow() {
    Trace::instance().setTransferSink({});
    // Senders and askers are released first, so that no engine waits on a window that is gone.
    port_->shutdown();
    menuLoader_.reset();
    removeSendToFolders();
    for (auto& e : engines_)
        e->quit();
    engines_.clear();
    port_.reset();
}

std::string SessionWindow::getVersionNumber() {
    return platform::readStamp(QCoreApplication::applicationFilePath().toStdString());
}

void SessionWindow::setProcessExit(std::function<void(int)> exitProcess) {
    exitProcess_ = std::move(exitProcess);
}

void SessionWindow::addCloseBlocker(QWidget* window) {
    closeBlockers_.emplace_back(window);
}

void SessionWindow::exitProcess(int code) {
    removeSendToFolders();
    exitProcess_(code);
}

// ---------------------------------------------------------------------------------------------
// Start

void SessionWindow::beginSession(const ThostInfo& info, std::string pendingStartCommand) {
    pendingStartCommand_ = std::move(pendingStartCommand);
    // Removing the settings tree while the session runs (an uninstall, a reset) removes it for
    // good: nothing this process writes later, the close included, may create it again.
    settingsFile_ = platform::Registry::defaultPath();
    std::error_code ec;
    if (std::filesystem::exists(settingsFile_, ec))
        platform::Registry::openOnlyIfExists(settingsFile_);
    openLogFiles();
    fxp_->listen();
    ThostInfo h = info;
    // A first visit stores the window's own geometry; the window manager places it.
    h.posHeight = height();
    h.posWidth = width();
    h.posTop = y();
    h.posLeft = x();
    const bool firstVisit = getHostInfoFromReg(h);
    host_.set(h);

    if (h.posTop == -1) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!firstVisit) {
        resize(h.posWidth, h.posHeight);
        // The place was stored on the screens of that day: a monitor since unplugged or a
        // smaller resolution must not leave the window out of reach.
        placeAt(this, QPoint(h.posLeft, h.posTop));
    }
    if (h.folderView != -1) {
        showFolders(true);
        horizontal_->setSizes({h.folderView, std::max(width() - h.folderView, 100)});
    }
    setWindowTitle(kProgramTitle);
    startTimer_->start();
}

// The log settings are read once: a session keeps the files it started with, as it keeps
// the rest of its settings.
void SessionWindow::openLogFiles() {
    std::string messageLog, transferLog;
    try {
        messageLog = getMessageLogFile();
        transferLog = getTransferLogFile();
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("Log file settings unreadable: ") + e.what());
    }
    if (!messageLog.empty())
        pane_->setLogFile(std::make_shared<LogFile>("message log", messageLog));
    if (transferLog.empty())
        return;
    // Transfer lines come from the engine's thread; only the complaint needs the window.
    auto log = std::make_shared<LogFile>("transfer log", transferLog);
    QPointer<MessagePane> pane = pane_;
    Trace::instance().setTransferSink([log, pane](const std::string& line) {
        if (const auto error = log->append(line))
            QMetaObject::invokeMethod(
                qApp,
                [pane, text = QString::fromStdString(*error)] {
                    if (pane)
                        pane->appendLine(text, Qt::red);
                },
                Qt::QueuedConnection);
    });
}

void SessionWindow::startup() {
    startMark("start-timer");
    shuttingDown_ = false;
    debugTrace("Clearing lists.");
    startShellMenus();
    applyLayoutSettings();
    pane_->appendLine(kProgramTitle, Qt::red);
    startEngine();
    const ThostInfo h = host_.get();
    setWindowTitle(sessionCaption(h));
    tree_->setRoot(QString::fromStdString(h.host));
    engineWatch_->start();
}

void SessionWindow::startEngine() {
    debugTrace("Starting FTP Thread...");
    engines_.push_back(std::make_unique<SessionControl>(*port_, host_));
    engine_ = engines_.back().get();
    endedNoticeShown_ = false;
    enableToolbar(false);
    engine_->start([dispatcher = QAbstractEventDispatcher::instance()] {
        if (dispatcher)
            dispatcher->wakeUp();
    });
    debugTrace("FTP Thread Started!");
}

void SessionWindow::checkEngineEnded() {
    if (!engine_ || !engine_->ended())
        return;
    // An engine that gives up during its start-up says no goodbye: closing ends here.
    if (closing_ && engine_->quitting()) {
        engineWatch_->stop();
        exitProcess(0);
        return;
    }
    if (endedNoticeShown_ || closing_)
        return;
    // Nothing will take a command any more; the session can only be opened again.
    endedNoticeShown_ = true;
    enableToolbar(false);
    pane_->appendLine("The session has ended. Use Tools > Reconnect to connect again.", Qt::red);
}

void SessionWindow::reconnect() {
    if (closing_ || !engine_)
        return;
    if (engine_->ended()) {
        pane_->appendLine("Reconnecting...", Qt::black);
        startEngine();
    } else {
        doCommand("RECO");
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

bool SessionWindow::waitWhileEngineBusy(SessionControl* engine) {
    if (engine->idle())
        return !engine->ended();
    while (!engine->idle()) {
        if (engine->ended())
            return false;
        pumpOnce(*pumpStep_);
    }
    settleEngineMessages();
    return !engine->ended();
}

void SessionWindow::settleEngineMessages() {
    // The wake-up that ended a wait may have come before what the engine posted last (the
    // search's results, a synchronisation's result per file, "completed"), and a command
    // the engine finished before the wait began needed no wait at all: the caller goes on
    // only once all of that has been handled.
    QCoreApplication::processEvents();
}

bool SessionWindow::doCommand(const std::string& text) {
    return doCommand(commandFromText(text));
}

bool SessionWindow::doCommand(const SessionCommand& command) {
    SessionControl* engine = engine_;
    if (!engine)
        return false;
    debugTrace(std::string("doCommand: ") + commandName(command));
    // The engine may slip its own keep-alive in between the wait and the placing.
    do {
        if (!waitWhileEngineBusy(engine))
            return false;
    } while (!engine->send(command));
    const bool alive = waitWhileEngineBusy(engine);
    if (alive)
        settleEngineMessages(); // also when the engine was done before the wait began
    return alive;
}

void SessionWindow::execDelayedCommand(const std::string& command, int intervalMs, int times) {
    delayedCommandTimer_->setInterval(intervalMs);
    delayed_.arm(command, times);
    delayedCommandTimer_->start();
}

void SessionWindow::delayedCommandTick() {
    delayedCommandTimer_->stop();
    doCommand(delayed_.command());
    if (delayed_.afterRun())
        delayedCommandTimer_->start();
}

WindowPort& SessionWindow::windowPort() const {
    return *port_;
}

// ---------------------------------------------------------------------------------------------
// Messages from the engine

void SessionWindow::onMessage(const WindowMessage& m) {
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
    case MsgServerCertificate:
        serverCertificate(m);
        break;
    case MsgPlaySound:
        playEventSound(static_cast<int>(m.wParam));
        break;
    case MsgCaughtUp:
        break; // only its delivery counts
    case MsgEditProgram:
        editProgram(m);
        break;
    case MsgMenusLoadedDone:
        MenusLoadedDone(m);
        break;
    default:
        if (transfers_->handle(m) || prompts_->handle(m) || props_->handle(m) || sync_->handle(m) ||
            search_->handle(m) || fxp_->handle(m))
            break;
        // A question no window answers yet must not hold the engine.
        if (m.reply)
            m.reply->abandon();
        break;
    }
}

void SessionWindow::onLoginCompleted() {
    startMark("login");
    enableToolbar(true);
    // Kept: an upload from the file manager is repeated after every reconnect.
    if (!pendingStartCommand_.empty())
        doCommand(pendingStartCommand_);
}

void SessionWindow::mainThreadQuit() {
    exitProcess(0);
}

QComboBox* SessionWindow::addressBox() const {
    return addressBox_;
}

void SessionWindow::threadChangedDir() {
    if (engine_)
        nav_->threadChangedDir();
}

void SessionWindow::onListChange(const WindowMessage& m) {
    const std::string path = engine_ ? engine_->currentPath() : std::string("/");
    if (m.lParam == kStatusOnly) {
        list_->refreshStatus(path);
        return;
    }
    const auto* listing = std::any_cast<std::shared_ptr<const Listing>>(&m.payload);
    startMark("listing");
    if (engine_)
        list_->setHiddenItems(engine_->hiddenItems());
    list_->showListing(listing ? *listing : nullptr, path);
    tree_->showBranch(path, list_->folderNames());
}

void SessionWindow::modeChange(const WindowMessage& m) {
    const auto* q = std::any_cast<ModeQuestion>(&m.payload);
    const bool yes = askModeChange(m.n, q ? q->reply : std::string(), host_, boxes_, this);
    if (m.reply)
        m.reply->answer(yes);
}

void SessionWindow::sendErrorMessage(const WindowMessage& m) {
    playEventSound(6);
    const auto* box = std::any_cast<ErrorBox>(&m.payload);
    boxes_.error(this, QString::fromStdString(box ? box->text : ""));
    if (m.reply)
        m.reply->answer(true);
}

void SessionWindow::updateFTPMessages(const WindowMessage& m) {
    if (const auto* line = std::any_cast<FtpMessage>(&m.payload))
        pane_->appendLine(QString::fromStdString(line->text), toQColor(line->color));
}

void SessionWindow::statusText(const WindowMessage& m) {
    if (const auto* panels = std::any_cast<StatusPanels>(&m.payload))
        for (int i = 0; i < 3; ++i)
            panels_[i]->setText(QString::fromStdString((*panels)[static_cast<std::size_t>(i)]));
    // Every change of the connection's state comes with a status line, so the lock follows
    // the control connection here.
    const std::string tls = engine_ ? engine_->tlsDescription() : std::string();
    lockPanel_->setVisible(!tls.empty());
    lockPanel_->setToolTip(tls.empty() ? QString()
                                       : QStringLiteral("Encrypted connection: ") +
                                             QString::fromStdString(tls));
}

void SessionWindow::getPasswordBox(const WindowMessage& m) {
    // The engine plays the prompt's sound itself, just before it asks.
    const auto* q = std::any_cast<PasswordQuestion>(&m.payload);
    passwordWind_->ask(q ? q->user : std::string(), m.reply);
}

void SessionWindow::serverCertificate(const WindowMessage& m) {
    const auto* q = std::any_cast<CertificateQuestion>(&m.payload);
    if (!q) {
        if (m.reply)
            m.reply->answer(CertificateChoice::Cancel);
        return;
    }
    certificateWind_->ask(*q, m.reply);
}

// ---------------------------------------------------------------------------------------------
// Activation, restore, close

void SessionWindow::onActvt(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || shuttingDown_)
        return;
    if (passwordWind_->isVisible()) {
        passwordWind_->raise();
        passwordWind_->activateWindow();
    }
    prompts_->raiseVisible();
    transfers_->raiseProgressWindows();
    transfers_->raiseOverwriteQuestion();
    props_->raiseVisible();
}

void SessionWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Opened maximized with no remembered size: restoring needs a size of its own.
    if ((old & Qt::WindowMaximized) && !(windowState() & Qt::WindowMaximized) &&
        host_.get().posTop == -1)
        resize(kRestoredWidth, kRestoredHeight);
}

void SessionWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!closing_ && !likeToClose_->isActive())
        likeToClose_->start();
}

bool SessionWindow::closeMustWait() const {
    for (const auto& w : closeBlockers_)
        if (w && w->isVisible())
            return true;
    return engine_ && engine_->editing() && !engine_->ended();
}

void SessionWindow::likeToCloseTick() {
    if (closing_)
        return;
    closing_ = true;
    disconnect(activation_);

    const bool treeVisible = tree_->isVisible();
    const int treeWidth = treeVisible ? tree_->width() : -1;
    const StoredGeometry g =
        geometryToStore(isMaximized(), height(), width(), y(), x(), treeVisible, treeWidth);
    host_.update([&](ThostInfo& h) { applyStoredGeometry(h, g); });
    std::error_code ec;
    if (settingsFile_.empty() || std::filesystem::exists(settingsFile_, ec))
        saveGeometryToReg(host_.get());
    else
        debugTrace("The settings tree is gone; the session ends without saving its window.");

    setAcceptDrops(false);
    debugTrace("Hide main form. [Let thread die for it self.]");
    hide();
    // Files still moving keep the "Transferring..." window (and so the session) open; idle
    // workers need not sit out their time-out first.
    if (const auto pool = engine_ ? engine_->transferPool() : nullptr)
        pool->terminateAndWait(0);
    while (closeMustWait())
        pumpOnce(*pumpStep_);
    if (!engine_ || engine_->ended()) {
        exitProcess(0); // no engine is left to say goodbye
        return;
    }
    engine_->quit();
    crashTimer_->start();
}

void SessionWindow::crashTick() {
    shuttingDown_ = true;
    debugTrace("Thread won't quit, forcing... Current command: " +
               (engine_ ? engine_->running() : std::string()));
    port_->shutdown();
    QCoreApplication::processEvents();
    QThread::msleep(1000);
    exitProcess(0);
}

} // namespace tandrel
