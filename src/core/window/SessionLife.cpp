#include "core/window/SessionLife.h"

#include "core/engine/CommandText.h"
#include "core/engine/SessionControl.h"
#include "core/window/CommandRules.h"
#include "core/window/EngineLink.h"
#include "core/window/MessagePane.h"
#include "core/window/Navigator.h"
#include "core/window/SessionRules.h"
#include "platform/registry/Registry.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/ConnectProtocol.h"
#include "shared/HostInfo.h"
#include "shared/LogFile.h"
#include "shared/PlainHandOver.h"
#include "shared/Settings.h"
#include "shared/StartMarks.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tandrel {

namespace {

constexpr int kCloseDelayMs = 200;
constexpr int kCrashDelayMs = 10000;
constexpr int kEngineWatchMs = 250;

} // namespace

SessionLife::SessionLife(SessionContext context, EngineLink& link, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), link_(link), hooks_(std::move(hooks)) {
    exitProcess_ = [](int code) {
        // Nothing is left to save: the settings tree commits every write at once, and the
        // engine may still hold locks that normal destruction would wait for.
        std::fflush(nullptr);
        std::_Exit(code);
    };
    auto timer = [this](int ms, void (SessionLife::*slot)()) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    likeToClose_ = timer(kCloseDelayMs, &SessionLife::likeToCloseTick);
    crashTimer_ = timer(kCrashDelayMs, &SessionLife::crashTick);
    engineWatch_ = timer(kEngineWatchMs, &SessionLife::checkEngineEnded);
    engineWatch_->setSingleShot(false);
}

void SessionLife::setProcessExit(std::function<void(int)> exitProcess) {
    exitProcess_ = std::move(exitProcess);
}

void SessionLife::addCloseBlocker(QWidget* window) {
    closeBlockers_.emplace_back(window);
}

void SessionLife::exitProcess(int code) {
    hooks_.beforeExit();
    exitProcess_(code);
}

// ---------------------------------------------------------------------------------------------
// Start

void SessionLife::begin(std::string pendingStartCommand) {
    pendingStartCommand_ = std::move(pendingStartCommand);
    // Removing the settings tree while the session runs (an uninstall, a reset) removes it for
    // good: nothing this process writes later, the close included, may create it again.
    settingsFile_ = platform::Registry::defaultPath();
    std::error_code ec;
    if (std::filesystem::exists(settingsFile_, ec))
        platform::Registry::openOnlyIfExists(settingsFile_);
    openLogFiles();
}

// The log settings are read once: a session keeps the files it started with, as it keeps
// the rest of its settings.
void SessionLife::openLogFiles() {
    std::string messageLog, transferLog;
    try {
        messageLog = getMessageLogFile();
        transferLog = getTransferLogFile();
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("Log file settings unreadable: ") + e.what());
    }
    if (!messageLog.empty())
        ctx_.pane->setLogFile(std::make_shared<LogFile>("message log", messageLog));
    if (transferLog.empty())
        return;
    // Transfer lines come from the engine's thread; only the complaint needs the window.
    auto log = std::make_shared<LogFile>("transfer log", transferLog);
    QPointer<MessagePane> pane = ctx_.pane;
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

void SessionLife::startEngine() {
    debugTrace("Starting FTP Thread...");
    SessionControl* engine = link_.startEngine();
    endedNoticeShown_ = false;
    hooks_.enableToolbar(false);
    engine->start();
    debugTrace("FTP Thread Started!");
}

void SessionLife::watchEngine() {
    engineWatch_->start();
}

void SessionLife::checkEngineEnded() {
    SessionControl* engine = link_.engine();
    if (!engine || !engine->ended())
        return;
    // An engine that gives up during its start-up says no goodbye: closing ends here.
    if (closing_ && engine->quitting()) {
        engineWatch_->stop();
        exitProcess(0);
        return;
    }
    if (endedNoticeShown_ || closing_)
        return;
    // Nothing will take a command any more; the session can only be opened again.
    endedNoticeShown_ = true;
    hooks_.enableToolbar(false);
    ctx_.pane->appendLine("The session has ended. Use Tools > Reconnect to connect again.",
                          Qt::red);
}

void SessionLife::onLoginCompleted() {
    startMark("login");
    hooks_.enableToolbar(true);
    // Kept: an upload from the file manager is repeated after every reconnect.
    if (!pendingStartCommand_.empty())
        link_.doCommand(commandFromText(pendingStartCommand_));
}

// ---------------------------------------------------------------------------------------------
// Sessions

void SessionLife::newSession() {
    const ThostInfo h = ctx_.host->get();
    SessionControl* engine = link_.engine();
    try {
        storePlainHandOver({h.host, std::to_string(h.port), h.username, h.password,
                            engine ? engine->currentPath() : h.initialDir,
                            std::string(protocolWord(protocolOfRecord(h)))});
    } catch (const std::exception& e) {
        ctx_.boxes->error(ctx_.window,
                          QString("The new session could not be prepared:\n%1").arg(e.what()));
        return;
    }
    const QString program = QString::fromStdString(programPath(Program::Core));
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("START")});
    if (!process.startDetached()) {
        // Left in the slot, the connection would open in whichever session starts next.
        clearStoredHandOver();
        ctx_.boxes->error(ctx_.window,
                          QString("The session program could not be started:\n%1\n\n%2")
                              .arg(program, process.errorString()));
        return;
    }
    ctx_.pane->appendOwnLine("New session successfully opened.");
}

void SessionLife::reconnect() {
    SessionControl* engine = link_.engine();
    if (closing_ || !engine)
        return;
    if (engine->ended()) {
        ctx_.pane->appendLine("Reconnecting...", Qt::black);
        startEngine();
    } else {
        link_.doCommand(cmd::Reconnect{});
    }
}

void SessionLife::askReconnect() {
    SessionControl* engine = link_.engine();
    if (closing_ || !engine)
        return;
    if (engine->ended()) {
        reconnect();
        return;
    }
    if (ctx_.connected()) {
        if (!ctx_.boxes->askYesNo(ctx_.window, kReconnectQuestion))
            return;
        hooks_.enableToolbar(false);
        ctx_.pane->appendOwnLine("Reconnecting to server (user request)");
        link_.doCommand(cmd::Disconnect{});
    } else {
        ctx_.pane->appendOwnLine("Reconnecting to server (user request)");
    }
    link_.doCommand(cmd::Reconnect{});
}

void SessionLife::connectSession() {
    SessionControl* engine = link_.engine();
    if (closing_ || !engine)
        return;
    ctx_.pane->appendOwnLine("Connecting to server (user request)");
    if (engine->ended())
        reconnect();
    else
        link_.doCommand(cmd::Reconnect{});
}

void SessionLife::disconnectSession() {
    SessionControl* engine = link_.engine();
    if (!engine || engine->ended())
        return;
    if (!ctx_.boxes->askYesNo(ctx_.window, kDisconnectQuestion))
        return;
    hooks_.enableToolbar(false);
    ctx_.pane->appendOwnLine("Disconnected from server (user request)");
    ctx_.nav->clearHistory();
    link_.doCommand(cmd::Disconnect{});
}

// ---------------------------------------------------------------------------------------------
// Close

void SessionLife::requestClose() {
    if (!closing_ && !likeToClose_->isActive())
        likeToClose_->start();
}

bool SessionLife::closeMustWait() const {
    for (const auto& w : closeBlockers_)
        if (w && w->isVisible())
            return true;
    SessionControl* engine = link_.engine();
    return engine && engine->editing() && !engine->ended();
}

void SessionLife::likeToCloseTick() {
    if (closing_)
        return;
    closing_ = true;
    hooks_.closing();

    hooks_.storeGeometry();
    std::error_code ec;
    if (settingsFile_.empty() || std::filesystem::exists(settingsFile_, ec))
        saveGeometryToReg(ctx_.host->get());
    else
        debugTrace("The settings tree is gone; the session ends without saving its window.");

    debugTrace("Hide main form. [Let thread die for it self.]");
    hooks_.hideWindow();
    SessionControl* engine = link_.engine();
    // Files still moving keep the "Transferring..." window (and so the session) open; idle
    // workers need not sit out their time-out first.
    if (engine)
        engine->releasePool();
    while (closeMustWait())
        link_.pumpOnce();
    engine = link_.engine();
    if (!engine || engine->ended()) {
        exitProcess(0); // no engine is left to say goodbye
        return;
    }
    engine->quit();
    crashTimer_->start();
}

void SessionLife::crashTick() {
    shuttingDown_ = true;
    SessionControl* engine = link_.engine();
    debugTrace("Thread won't quit, forcing... Current command: " +
               (engine ? engine->running() : std::string()));
    hooks_.shutdownPort();
    QCoreApplication::processEvents();
    QThread::msleep(1000);
    exitProcess(0);
}

} // namespace tandrel
