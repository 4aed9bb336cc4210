/*
 * The session's main window creates the parts that hold the controls, commands, prompts and engine
 * link, wires the toolbar and menus to them, and routes the engine's events. The constructor
 * builds everything with the toolbar off and arms a single-shot timer. beginSession applies the
 * host's stored settings and starts that timer, and startup then starts the Send To loader and the
 * engine. Each event goes first to ownEvent and then to each part in turn until one takes it.
 * Closing is handed to the life part, and the destructor shuts the port before the engines end.
 */
#include "core/window/SessionWindow.h"

#include "core/dialogs/CertificateDialog.h"
#include "core/dialogs/HostKeyDialog.h"
#include "core/dialogs/PasswordPrompt.h"
#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/EngineLink.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/FxpSession.h"
#include "core/window/MessagePane.h"
#include "core/window/ModeQuestions.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SearchWindow.h"
#include "core/window/SessionClipboard.h"
#include "core/window/SessionCommands.h"
#include "core/window/SessionDragDrop.h"
#include "core/window/SessionDragSource.h"
#include "core/window/SessionHelp.h"
#include "core/window/SessionLife.h"
#include "core/window/SessionMenus.h"
#include "core/window/SessionRules.h"
#include "core/window/SessionSearch.h"
#include "core/window/SessionSendTo.h"
#include "core/window/SessionSync.h"
#include "core/window/SmallPrompts.h"
#include "core/window/SyncWizard.h"
#include "core/window/TransferWindows.h"
#include "qtplatform/messages/QtWindowPort.h"
#include "qtplatform/shell/EventSound.h"
#include "qtplatform/windows/WindowPlacement.h"
#include "shared/Settings.h"
#include "shared/StartMarks.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <sys/utsname.h>

namespace tandrel {

namespace {

// The session starts on the first turn of the event loop after the window was created: the
// window is shown by then, and what the start does (layout settings, the first pane line, the
// engine) is in place before its first paint. Waiting longer only delays the connect; the
// engine's first messages reach the window through the same event loop either way.
constexpr int kStartDelayMs = 0;

} // namespace

SessionWindow::SessionWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TandrelForm");
    setWindowTitle(kProgramTitle);
    setWindowIcon(
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon)));
    // resize runs before buildParts, so resizeEvent can arrive while layout_ is still null;
    // resizeEvent checks for that.
    resize(kRestoredWidth, kRestoredHeight);

    const std::string install = installDir();
    const std::string homeDir = install.empty() ? "/" : install;
    debugTrace("Tandrel initialization started!!! " + SessionHelp::versionNumber());
    debugTrace("Loading home dir: " + homeDir);
    // os is zero-initialised, and the OS line is traced only when uname succeeds.
    utsname os{};
    if (uname(&os) == 0)
        debugTrace(std::string("OS:") + os.sysname + " " + os.release + " build: " + os.version +
                   " platID: " + os.machine);

    // The menu bar comes first among the window's children, before the bars and panes.
    menuBar();
    // The link is given a reference to the port, so the port is made first. The handler is set
    // only after buildParts and the wiring, because onEvent calls into those parts.
    port_ = std::make_unique<QtEventPort<SessionEvent>>(this);
    link_ = new EngineLink(this, *port_, host_);
    buildParts();
    wireActions();
    wireMenus();
    // Nothing to act on until the engine has logged in.
    layout_->enableToolbar(false);
    port_->setHandler([this](const SessionEvent& e) { onEvent(e); });

    // Single-shot with kStartDelayMs: once beginSession starts it, startup runs a single time on a
    // later turn of the event loop.
    startTimer_ = new QTimer(this);
    startTimer_->setInterval(kStartDelayMs);
    startTimer_->setSingleShot(true);
    connect(startTimer_, &QTimer::timeout, this, &SessionWindow::startup);
    // The connection is kept in activation_ so that the life part's closing hook in buildParts can
    // cut it.
    activation_ =
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &SessionWindow::onActvt);
}

SessionWindow::~SessionWindow() {
    Trace::instance().setTransferSink({});
    // Senders and askers are released first, so that no engine waits on a window that is gone.
    port_->shutdown();
    // sendTo_ is still alive here because the port is only shut, not released; reset comes last.
    sendTo_->stopLoader(); // before the port it reports to
    sendTo_->removeSendToFolders();
    // The engines end only after the port is shut, the loader stopped and the attachment folders
    // removed.
    link_->endEngines();
    // The port is released here, after endEngines, and not left to member destruction.
    port_.reset();
}

// The parts in the order their controls and windows are made: the layout first, since every
// other part works on its controls.
void SessionWindow::buildParts() {
    // With no engine yet, the navigator's callbacks give "/" and an empty list, so the layout
    // works before the session starts.
    Navigator::Engine navigation;
    navigation.doCommand = [this](const SessionCommand& command) { return doCommand(command); };
    navigation.currentPath = [this] {
        return engine() ? engine()->currentPath() : std::string("/");
    };
    navigation.knownPaths = [this] {
        return engine() ? engine()->knownRemotePaths() : std::vector<std::string>();
    };
    layout_ = new SessionLayout(this, std::move(navigation));

    // One context is copied into every part. Its engine, doCommand and delayedCommand members call
    // back into this window, so each part reaches the engine current at the time of the call.
    SessionContext ctx;
    ctx.window = this;
    ctx.pane = layout_->pane();
    ctx.tree = layout_->tree();
    ctx.list = layout_->list();
    ctx.addressBox = layout_->addressBox();
    ctx.nav = layout_->navigator();
    ctx.host = &host_;
    ctx.boxes = &boxes_;
    ctx.engine = [this] { return engine(); };
    ctx.doCommand = [this](const SessionCommand& c) { return doCommand(c); };
    // Delayed commands from the parts always run a single time, after the given interval.
    ctx.delayedCommand = [this](const SessionCommand& c, int ms) { execDelayedCommand(c, ms, 1); };

    SessionLife::Hooks lifeHooks;
    lifeHooks.enableToolbar = [this](bool on) { layout_->enableToolbar(on); };
    // Once closing, the application-state connection is cut, so onActvt no longer raises windows.
    lifeHooks.closing = [this] { disconnect(activation_); };
    lifeHooks.storeGeometry = [this] {
        const bool treeVisible = layout_->tree()->isVisible();
        // A hidden tree is stored with a width of -1.
        const int treeWidth = treeVisible ? layout_->tree()->width() : -1;
        const StoredGeometry g =
            geometryToStore(isMaximized(), height(), width(), y(), x(), treeVisible, treeWidth);
        // The computed geometry is merged into the host info that host_ holds.
        host_.update([&](ThostInfo& h) { applyStoredGeometry(h, g); });
    };
    lifeHooks.hideWindow = [this] {
        setAcceptDrops(false);
        hide();
    };
    lifeHooks.shutdownPort = [this] { port_->shutdown(); };
    // The attachment folders are removed before exit as well as in the destructor.
    lifeHooks.beforeExit = [this] { sendTo_->removeSendToFolders(); };
    life_ = new SessionLife(ctx, *link_, std::move(lifeHooks));

    SessionSendTo::Hooks sendToHooks;
    // These lambdas read commands_ and search_ when they are called, not now; both are created
    // further down in this method.
    sendToHooks.newFolder = [this] { commands_->newFolder(); };
    sendToHooks.selectTreeNodeInParent = [this] { return commands_->selectTreeNodeInParent(); };
    sendToHooks.selectedPaths = [this] { return commands_->selectedPaths(); };
    sendToHooks.search = [this] { return search_ ? search_->window() : nullptr; };
    sendTo_ = new SessionSendTo(ctx, std::move(sendToHooks));

    const SessionLayout::Actions& act = layout_->actions();
    SessionMenus::Hooks menuHooks;
    menuHooks.folders = act.folders;
    menuHooks.reconnect = act.reconnect;
    menuHooks.refresh = act.refresh;
    menuHooks.close = act.close;
    // The New and Send To sub-menus are made by the Send To part, which keeps them so it can fill
    // them later.
    menuHooks.newMenu = [this](QWidget* p, const char* name) { return sendTo_->newMenu(p, name); };
    menuHooks.sendToMenu = [this](QWidget* p, const char* name, const QString& caption) {
        return sendTo_->sendToMenu(p, name, caption);
    };
    menus_ = new SessionMenus(ctx, std::move(menuHooks));

    SessionCommands::Hooks commandHooks;
    commandHooks.download = [this](bool threaded) { transfers_->download(threaded); };
    commandHooks.getFileByName = [this] { prompts_->getFile(); };
    commandHooks.hide = [this](const HideRequest& request) { prompts_->hide(request); };
    commands_ = new SessionCommands(ctx, std::move(commandHooks));

    passwordWind_ = new PasswordPrompt(this);
    certificateWind_ = new CertificateDialog(this);
    hostKeyWind_ = new HostKeyDialog(this);
    TransferWindows::Hooks transferHooks;
    transferHooks.engine = ctx.engine;
    // Progress windows take their caption from the host info at the time they ask.
    transferHooks.sessionCaption = [this] { return sessionCaption(host_.get()); };
    transferHooks.doCommand = ctx.doCommand;
    transferHooks.selectedRemotePaths = [this] { return commands_->selectedPaths(); };
    transfers_ = new TransferWindows(this, std::move(transferHooks));
    SmallPrompts::Hooks promptHooks;
    promptHooks.doCommand = ctx.doCommand;
    // The engine's folder rather than the address box, whose text may be a half-typed path.
    promptHooks.addressText = [this] { return engine() ? engine()->currentPath() : "/"; };
    // Both hooks give the engine's folder, or "/" while there is no engine.
    promptHooks.currentPath = promptHooks.addressText;
    promptHooks.host = &host_;
    promptHooks.capabilitiesText = [this] {
        return engine() ? engine()->capabilitiesText() : std::string();
    };
    promptHooks.hiddenItems = [this] {
        // Without an engine the list's own hidden set is reported.
        return engine() ? engine()->hiddenItems() : layout_->list()->hidden();
    };
    // The engine takes the new setting only if one exists, but the list takes it either way.
    promptHooks.setHiddenItems = [this](HiddenItems items) {
        if (engine())
            engine()->setHiddenItems(items);
        layout_->list()->setHiddenItems(std::move(items));
    };
    promptHooks.errorBox = [this](QWidget* owner, const QString& text) {
        boxes_.error(owner, text);
    };
    prompts_ = new SmallPrompts(this, std::move(promptHooks));
    // Each transfer progress window is registered with the life part as a close blocker.
    for (QWidget* w : transfers_->progressWindows())
        addCloseBlocker(w);

    SessionDragDrop::Hooks dragHooks;
    dragHooks.selectedPaths = [this] { return commands_->selectedPaths(); };
    // fxp_ is created last in this method; this hook reads it only when a drag is offered.
    dragHooks.offerDrag = [this](const std::string& list) { return fxp_->offerDrag(list); };
    dragHooks.sessionItemsDropped = [this](const core::SessionItemsDrag& d) {
        sessionItemsDropped(d);
    };
    dragDrop_ = new SessionDragDrop(ctx, std::move(dragHooks));
    // The properties windows get only the host name; their other two hooks are left empty.
    props_ = new PropertiesWindows(this, {[this] { return host_.get().host; }, {}, {}});
    sync_ = new SessionSync(ctx, {[this] { return commands_->selectTreeNodeInParent(); }});
    SessionSearch::Hooks searchHooks;
    searchHooks.copyItems = [this](bool cut) { clipboard_->copyItems(cut); };
    searchHooks.dragItems = [this](const std::vector<std::string>& paths) {
        dragDrop_->dragSource()->startDrag(paths);
    };
    search_ = new SessionSearch(ctx, std::move(searchHooks));
    // Created after search_, and its hook still checks for a null search part.
    clipboard_ =
        new SessionClipboard(ctx, {[this] { return search_ ? search_->window() : nullptr; }});
    help_ = new SessionHelp(ctx);
    // FXP windows are registered with the life part as close blockers too.
    fxp_ = new FxpSession(ctx, [this](QWidget* w) { addCloseBlocker(w); });
}

// The toolbar's buttons.
void SessionWindow::wireActions() {
    const SessionLayout::Actions& act = layout_->actions();
    // Stop bypasses doCommand: it has to reach the command that is running.
    connect(act.stop, &QAction::triggered, this, [this] {
        if (engine())
            engine()->stop(StopWord::Abort);
    });
    // Refresh goes through doCommand like any other command.
    connect(act.refresh, &QAction::triggered, this, [this] { doCommand(cmd::Reload{}); });
    connect(act.reconnect, &QAction::triggered, this, [this] { life_->askReconnect(); });
    connect(act.download, &QAction::triggered, this, [this] { commands_->downloadButton(); });
    connect(act.upload, &QAction::triggered, this, [this] { transfers_->upload(false); });
    // The tree's node is deleted only while the tree is both visible and focused; otherwise the
    // list's selection is deleted. wireMenus' treeFocus applies the same test.
    connect(act.del, &QAction::triggered, this, [this] {
        if (layout_->tree()->isVisible() && layout_->tree()->hasFocus())
            commands_->deleteTreeNode();
        else
            commands_->deleteSelectedItems();
    });
    connect(act.search, &QAction::triggered, this,
            [this] { search_->searchFrom(SessionSearch::Origin::Toolbar); });
    connect(act.sync, &QAction::triggered, this, [this] { sync_->synchronise(); });
}

// What each menu item does. An item of the File menu acts on the folder tree's node while the
// tree has the focus, on the list's selection otherwise.
void SessionWindow::wireMenus() {
    SessionMenus& m = *menus_;
    // Because the reference c is captured by reference, the lambdas are bound to the
    // SessionCommands object and not to this local name, so they still work after the method
    // returns.
    SessionCommands& c = *commands_;
    // A hidden tree never counts as focused, even if it still holds the keyboard focus.
    auto treeFocus = [this] { return layout_->tree()->isVisible() && layout_->tree()->hasFocus(); };
    using Search = SessionSearch::Origin;
    using Clip = SessionClipboard::Action;

    // m.on gives every object name in its list the same handler.
    m.on({"listOpenAction", "openAction"}, [&c] { c.openSelection(); });
    m.on({"listViewAction", "viewAction"}, [&c] { c.openSelectedFiles(); });
    m.on({"searchAction"}, [this] { search_->searchFrom(Search::FileMenu); });
    m.on({"listSearchAction"}, [this] { search_->searchFrom(Search::ListPopup); });
    m.on({"treeSearchAction"}, [this] { search_->searchFrom(Search::Tree); });
    // With the tree focused its node is downloaded; otherwise the list's selection is downloaded
    // without threads.
    m.on({"downloadAction"}, [&c, treeFocus, this] {
        if (treeFocus())
            c.downloadTreeNode();
        else
            transfers_->download(false);
    });
    m.on({"listDownloadAction"}, [this] { transfers_->download(false); });
    // The parallel items pass true to download and upload, the plain ones false.
    m.on({"parallelDownloadAction", "listParallelDownloadAction"},
         [this] { transfers_->download(true); });
    m.on({"treeDownloadAction"}, [&c] { c.downloadTreeNode(); });
    m.on({"synchronizeAction"}, [this] { sync_->synchronise(); });
    m.on({"runOnServerAction", "listRunOnServerAction"}, [&c] { c.runOnServer(); });
    m.on({"listRefreshAction", "treeRefreshAction"}, [this] { doCommand(cmd::Reload{}); });
    // One handler serves the plain, list and tree hide items; the focus test is left to hideItems.
    m.on({"hideAction", "listHideAction", "treeHideAction"}, [&c] { c.hideItems(); });
    m.on({"deleteAction"}, [&c, treeFocus] {
        if (treeFocus())
            c.deleteTreeNode();
        else
            c.deleteSelectedItems();
    });
    m.on({"listDeleteAction"}, [&c] { c.deleteSelectedItems(); });
    m.on({"treeDeleteAction"}, [&c] { c.deleteTreeNode(); });
    m.on({"renameAction"}, [&c, treeFocus] {
        if (treeFocus())
            c.renameTreeNode();
        else
            c.renameSelectedItem();
    });
    m.on({"listRenameAction"}, [&c] { c.renameSelectedItem(); });
    m.on({"treeRenameAction"}, [&c] { c.renameTreeNode(); });
    m.on({"propertiesAction"}, [&c, treeFocus] {
        if (treeFocus())
            c.treeNodeProperties(false);
        else
            c.propertiesOfSelection();
    });
    m.on({"listPropertiesAction"}, [&c] { c.propertiesOfSelection(); });
    m.on({"treePropertiesAction"}, [&c] { c.treeNodeProperties(false); });
    m.on({"customCommandAction"}, [this] { prompts_->executeCommand(); });
    m.on({"getFileAction"}, [this] { prompts_->getFile(); });
    m.on({"putFileAction"}, [this] { prompts_->putFile(); });
    m.on({"listUploadAction"}, [this] { transfers_->upload(false); });
    m.on({"parallelUploadAction", "listParallelUploadAction"},
         [this] { transfers_->upload(true); });

    // The clipboard actions share one handler per action, whichever menu they come from.
    m.on({"listCutAction", "cutAction", "treeCutAction"}, [this] { clipboard_->run(Clip::Cut); });
    m.on({"listCopyAction", "copyAction", "treeCopyAction"},
         [this] { clipboard_->run(Clip::Copy); });
    m.on({"listPasteAction", "pasteAction", "treePasteAction"},
         [this] { clipboard_->run(Clip::Paste); });
    m.on({"copyUrlAction", "listCopyUrlAction"}, [this] { clipboard_->run(Clip::CopyUrl); });
    m.on({"selectAllAction"}, [this] { layout_->list()->selectAllRows(); });
    m.on({"invertSelectionAction"}, [this] { layout_->list()->invertSelection(); });
    m.on({"hiddenItemsAction"}, [this] { prompts_->showHiddenItems(); });

    m.on({"newSessionAction"}, [this] { life_->newSession(); });
    m.on({"connectAction"}, [this] { life_->connectSession(); });
    m.on({"disconnectAction"}, [this] { life_->disconnectSession(); });
    m.on({"connectionOptionsAction"}, [this] { prompts_->connectionOptions(); });
    m.on({"generalOptionsAction"}, [this] { help_->generalOptions(); });
    m.on({"helpAction"}, [this] { help_->showHelp(); });
    m.on({"serverHelpAction"}, [this] { doCommand(cmd::ServerHelp{}); });
    m.on({"aboutAction"}, [this] { help_->about(); });
    m.on({"createErrorReportAction"}, [this] { help_->createErrorReport(); });
}

// ---------------------------------------------------------------------------------------------
// Start

void SessionWindow::beginSession(const ThostInfo& info, std::string pendingStartCommand,
                                 std::optional<ConnectProtocol> protocol) {
    // The life part gets the pending start command before the host info is loaded.
    life_->begin(std::move(pendingStartCommand));
    fxp_->listen();
    // h begins with the window's current size and place, and getHostInfoFromReg may replace them
    // with stored values.
    ThostInfo h = info;
    // A first visit stores the window's own geometry; the window manager places it.
    h.posHeight = height();
    h.posWidth = width();
    h.posTop = y();
    h.posLeft = x();
    // The result is true on a first visit.
    const bool firstVisit = getHostInfoFromReg(h);
    if (protocol)
        applyProtocol(h, *protocol);
    host_.set(h);

    // A posTop of -1 opens the window maximized, and no stored size is applied. changeEvent later
    // gives it a size of its own when it is restored.
    if (h.posTop == -1) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!firstVisit) {
        resize(h.posWidth, h.posHeight);
        // The place was stored on the screens of that day: a monitor since unplugged or a
        // smaller resolution must not leave the window out of reach.
        placeAt(this, QPoint(h.posLeft, h.posTop));
    }
    // A folderView of -1 leaves the folder tree as the layout has it.
    if (h.folderView != -1)
        layout_->showFoldersAt(h.folderView);
    setWindowTitle(kProgramTitle);
    // startup runs from the timer, not here, so beginSession returns before the engine starts.
    startTimer_->start();
}

void SessionWindow::startup() {
    startMark("start-timer");
    debugTrace("Clearing lists.");
    // The Send To part is handed the port so its menu loader can report back; the file types
    // return as NewFileTypesLoaded, which ownEvent passes to MenusLoadedDone.
    sendTo_->start(*port_);
    help_->showTipOfTheDay();
    // The layout settings come from the menus' switches, so the menus must be built first, as they
    // are in the constructor.
    layout_->applyLayoutSettings(menus_->switches());
    layout_->pane()->appendLine(kProgramTitle, Qt::red);
    life_->startEngine();
    const ThostInfo h = host_.get();
    setWindowTitle(sessionCaption(h));
    // The tree's root is named after the host that was loaded in beginSession.
    layout_->tree()->setRoot(QString::fromStdString(h.host));
    life_->watchEngine();
}

// ---------------------------------------------------------------------------------------------
// Commands and the parts

bool SessionWindow::doCommand(const SessionCommand& command) {
    return link_->doCommand(command);
}

void SessionWindow::execDelayedCommand(const SessionCommand& command, int intervalMs, int times) {
    link_->execDelayedCommand(command, intervalMs, times);
}

void SessionWindow::sessionItemsDropped(const core::SessionItemsDrag& drag) {
    fxp_->itemsDroppedHere(drag.sourcePid, drag.token, drag.dragList.toStdString());
}

void SessionWindow::setProcessExit(std::function<void(int)> exitProcess) {
    life_->setProcessExit(std::move(exitProcess));
}

void SessionWindow::addCloseBlocker(QWidget* window) {
    life_->addCloseBlocker(window);
}

// Each call asks the link, so the result follows the engine that is current at that moment and is
// null when there is none.
SessionControl* SessionWindow::engine() const {
    return link_->engine();
}

SessionPort& SessionWindow::windowPort() const {
    return *port_;
}

// Actions are found by object name among all of the window's children, so the names used in
// wireMenus must match those set on the actions.
QAction* SessionWindow::item(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

// The search window is reported as null when the search part has not been made.
SessionWindow::Parts SessionWindow::parts() const {
    return Parts{layout_->pane(),
                 layout_->addressBox(),
                 layout_->list(),
                 layout_->tree(),
                 layout_->actions(),
                 menus_,
                 passwordWind_,
                 certificateWind_,
                 transfers_,
                 props_,
                 sync_->wizard(),
                 search_ ? search_->window() : nullptr,
                 help_->tipWindow(),
                 help_->errorReportForm(),
                 dragDrop_->dragSource(),
                 dragDrop_->dropTarget(),
                 fxp_,
                 hostKeyWind_};
}

// ---------------------------------------------------------------------------------------------
// Messages from the engine

void SessionWindow::onEvent(const SessionEvent& e) {
    // The handlers are asked in this order, and the chain stops at the first one that takes the
    // event.
    if (ownEvent(e) || transfers_->handle(e) || prompts_->handle(e) || props_->handle(e) ||
        sync_->wizard()->handle(e) || search_->window()->handle(e) || fxp_->handle(e))
        return;
    // A question no window answers yet must not hold the engine.
    if (const auto reply = replySlotOf(e))
        reply->abandon();
}

bool SessionWindow::ownEvent(const SessionEvent& e) {
    // taken stays true for every listed kind; only the generic lambda at the end sets it to false.
    bool taken = true;
    // The explicit overloads are chosen over the generic auto lambda, which catches every other
    // kind of event and reports it as not taken, so onEvent passes it on.
    std::visit(
        Overloaded{
            [&](const ev::LoginCompleted&) { life_->onLoginCompleted(); },
            [&](const ev::EngineEnded&) { life_->exitProcess(0); },
            [&](const ev::FolderChanged&) {
                // The navigator is told of a folder change only while an engine exists.
                if (engine())
                    layout_->navigator()->threadChangedDir();
            },
            [&](const ev::ListChanged& c) { onListChange(c); },
            [&](const Asked<ModeQuestion>& q) {
                // The user is asked even when the question carries no reply slot; the answer is
                // only sent back when there is one.
                const bool yes =
                    askModeChange(q.question.change, q.question.reply, host_, boxes_, this);
                if (q.reply)
                    q.reply->answer(yes);
            },
            [&](const Asked<ErrorBox>& q) { sendErrorMessage(q); },
            [&](const ev::PaneLine& line) {
                layout_->pane()->appendLine(QString::fromStdString(line.text),
                                            toQColor(line.color));
            },
            [&](const ev::Status& s) {
                // The status panels show the engine's TLS description, or an empty one while there
                // is no engine.
                layout_->statusText(s.panels, engine() ? engine()->tlsDescription() : "");
            },
            // The engine plays the prompt's sound itself, just before it asks.
            [&](const Asked<PasswordQuestion>& q) { passwordWind_->ask(q.question.user, q.reply); },
            [&](const Asked<CertificateQuestion>& q) {
                certificateWind_->ask(q.question, q.reply);
            },
            [&](const Asked<HostKeyQuestion>& q) { hostKeyWind_->ask(q.question, q.reply); },
            [&](const Asked<PassphraseQuestion>& q) {
                passwordWind_->askPassphrase(q.question.keyFile, q.reply);
            },
            [&](const ev::PlaySound& s) { playEventSound(s.sound); },
            [&](const ev::CaughtUp&) {}, // only its delivery counts
            [&](const Asked<EditProgramQuestion>& q) { commands_->editProgram(q); },
            [&](const ev::NewFileTypesLoaded& t) { sendTo_->MenusLoadedDone(t.types); },
            [&](const auto&) { taken = false; },
        },
        e);
    return taken;
}

void SessionWindow::onListChange(const ev::ListChanged& e) {
    FileListView* list = layout_->list();
    // The listing's path is the engine's folder, or "/" while there is no engine.
    const std::string path = engine() ? engine()->currentPath() : std::string("/");
    // A status-only change refreshes the rows' status and leaves both the listing and the tree as
    // they are.
    if (e.statusOnly) {
        list->refreshStatus(path);
        return;
    }
    startMark("listing");
    // The engine's hidden items are set before showListing, so the new listing is shown with them.
    if (engine())
        list->setHiddenItems(engine()->hiddenItems());
    list->showListing(e.listing, path);
    // The tree's branch for the path is filled from the folder names that the model now holds, so
    // the tree follows the listing.
    layout_->tree()->showBranch(path, list->model()->folderNames());
}

void SessionWindow::sendErrorMessage(const Asked<ErrorBox>& e) {
    playEventSound(6);
    boxes_.error(this, QString::fromStdString(e.question.text));
    // An error question is answered true after the box has been shown, whenever it carries a reply
    // slot.
    if (e.reply)
        e.reply->answer(true);
}

// ---------------------------------------------------------------------------------------------
// Activation, restore, close

void SessionWindow::onActvt(Qt::ApplicationState state) {
    // Windows are raised only when the application becomes active, and never while the session is
    // shutting down.
    if (state != Qt::ApplicationActive || life_->shuttingDown())
        return;
    // A visible password prompt is raised and activated first, then the parts' open windows.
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
    // The old state comes from the event, and the new one from windowState.
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    // Opened maximized with no remembered size: restoring needs a size of its own.
    if ((old & Qt::WindowMaximized) && !(windowState() & Qt::WindowMaximized) &&
        host_.get().posTop == -1)
        resize(kRestoredWidth, kRestoredHeight);
}

void SessionWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // layout_ is null during the constructor's own resize, before buildParts has run.
    if (layout_)
        layout_->resizePanels(width());
}

void SessionWindow::closeEvent(QCloseEvent* event) {
    // Every close request is refused here; the life part decides whether and when the window
    // really closes.
    event->ignore();
    life_->requestClose();
}

} // namespace tandrel
