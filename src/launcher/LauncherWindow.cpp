/*
 * Runs the launcher in the background. This window stays hidden while a tray menu offers the
 * connect dialog, settings, site manager, help, about and exit. The constructor creates the
 * dialogs and timers. A 70 ms single-shot timer then runs finishStartup, which checks the settings
 * tree and applies the command line. It then either forwards the start request to a running
 * instance and ends, or carries on as the first instance. Requests from later instances, and
 * clipboard text that parseClipboardText accepts, open the connect dialog. A repeating timer emits
 * updateCheckDue with the core program's version.
 */
#include "launcher/LauncherWindow.h"

#include "launcher/AboutBox.h"
#include "launcher/ClipboardParse.h"
#include "launcher/CommandLine.h"
#include "launcher/ConnectDialog.h"
#include "launcher/Hooks.h"
#include "launcher/HostList.h"
#include "launcher/ProgramIcon.h"
#include "launcher/SessionStart.h"
#include "launcher/SettingsDialog.h"
#include "launcher/SiteManager.h"
#include "launcher/TrayMenu.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

namespace tandrel::launcher {

namespace {

// finishStartup waits this long, so it runs from the event loop instead of inside the constructor.
constexpr int kStartDelayMs = 70;
constexpr int kHintIntervalMs = 1000;
constexpr int kFirstUpdateCheckMs = 5000;
constexpr int kUpdateCheckIntervalMs = 36'000'000; // ten hours

// A registry error counts as a missing tree, which finishStartup treats as fatal.
bool settingsTreeExists() {
    try {
        return platform::Registry().keyExists(kRootKey);
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("settings tree: ") + e.what());
        return false;
    }
}

// Only the integer 1 turns monitoring on; any other value or a read error leaves it off.
bool readClipboardMonitorSetting() {
    try {
        return platform::Registry().readInt(kRootKey, "clipboardmonitor") == 1;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("clipboardmonitor: ") + e.what());
        return false;
    }
}

// The timer is already running when it is returned, so a caller's later setSingleShot applies to a
// running timer.
template <class Receiver>
QTimer* makeTimer(QObject* parent, int interval, Receiver* receiver, void (Receiver::*handler)()) {
    auto* t = new QTimer(parent);
    t->setInterval(interval);
    QObject::connect(t, &QTimer::timeout, receiver, handler);
    t->start();
    return t;
}

} // namespace

LauncherWindow::LauncherWindow(QStringList arguments, QString runtimeFolder)
    : arguments_(std::move(arguments)), instance_(std::move(runtimeFolder)) {
    setObjectName(QStringLiteral("launcherWindow"));
    setWindowIcon(programIcon());
    // Top-level windows of their own: this window is never mapped, so it can't be their owner.
    connectDialog_ = new ConnectDialog;
    about_ = new AboutBox;
    settingsDialog_ = new SettingsDialog;
    // Lets the settings dialog pass clipboard-monitor changes to this window while the launcher
    // runs.
    settingsDialog_->setClipboardMonitorListener([this](bool on) { setClipboardMonitor(on); });
    tandLink_ = new SiteManager(connectDialog_);
    trayMenu_ = new TrayMenu(this);
    connectMenu();

    // A later instance's request arrives as requestReceived and is handled by onRequest.
    connect(&instance_, &SingleInstance::requestReceived, this, &LauncherWindow::onRequest);
    // Clipboard changes are connected at once, but clipboardChanged ignores them until
    // startupDone_ is set.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &LauncherWindow::clipboardChanged);

    startTimer_ = makeTimer(this, kStartDelayMs, this, &LauncherWindow::finishStartup);
    startTimer_->setSingleShot(true);
    holderTimer_ = makeTimer(this, kHintIntervalMs, trayMenu_, &TrayMenu::keepHolderCurrent);
    // The first tick comes after five seconds; updateCheckTick then stretches the interval to ten
    // hours.
    updateCheckTimer_ =
        makeTimer(this, kFirstUpdateCheckMs, this, &LauncherWindow::updateCheckTick);
}

LauncherWindow::~LauncherWindow() {
    // The stand-in window first: its buttons act on the dialogs below.
    delete trayMenu_;
    // The dialogs were created without a parent, so they are deleted here by hand.
    delete tandLink_;
    delete settingsDialog_;
    delete about_;
    delete connectDialog_;
}

void LauncherWindow::connectMenu() {
    connect(trayMenu_, &TrayMenu::connectChosen, this, &LauncherWindow::showConnect);
    connect(trayMenu_, &TrayMenu::hostChosen, this, &LauncherWindow::connectToHost);
    connect(trayMenu_, &TrayMenu::settingsChosen, this, &LauncherWindow::showSettings);
    connect(trayMenu_, &TrayMenu::siteManagerChosen, this, &LauncherWindow::showSiteManager);
    connect(trayMenu_, &TrayMenu::helpChosen, this, &LauncherWindow::showHelp);
    connect(trayMenu_, &TrayMenu::aboutChosen, this, &LauncherWindow::showAbout);
    connect(trayMenu_, &TrayMenu::exitChosen, this, &LauncherWindow::exitLauncher);
}

void LauncherWindow::finishStartup() {
    startTimer_->stop();
    startupDone_ = true;
    // Defaults that applyCommandLine may change: show the connect dialog, not the settings.
    showConnectOnStart_ = true;
    showOptionsOnStart_ = false;

    // Nothing can work without the settings tree, so the launcher reports this and ends here.
    if (!settingsTreeExists()) {
        showError(nullptr, QStringLiteral("Registry error. Please re-install application!"));
        endProgram();
        return;
    }
    try {
        // An unreadable install directory is only traced, and installDir_ stays empty.
        installDir_ = QString::fromStdString(installDir());
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("InstallDir: ") + e.what());
    }

    // Sessions asked for on the command line start before the one-instance test, so that a
    // second launcher still starts its session before it hands over and ends.
    applyCommandLine();

    if (!instance_.becomeFirst()) {
        // Another instance holds the folder, so the start request is forwarded and this launcher
        // ends.
        if (instance_.folderUsable()) {
            handOverToFirstInstance();
            endProgram();
            return;
        }
        // Without a usable runtime folder there is no way to find another instance; running
        // is better than refusing to.
    }

    if (showOptionsOnStart_)
        popUpSettings();
    setWindowTitle(QStringLiteral("Tandrel console"));
    clipboardMonitorOn_ = readClipboardMonitorSetting();
    loadHostList();
    hide();
    trayMenu_->showHolder();
    if (showConnectOnStart_) {
        // An address from the command line fills the dialog before it opens.
        if (!startAddress_.isEmpty())
            connectDialog_->fillFrom(parseAddress(startAddress_));
        connectDialog_->popUp();
    }
}

void LauncherWindow::applyCommandLine() {
    const StartRequest request = parseCommandLine(arguments_);
    try {
        switch (request.kind) {
        case StartKind::Normal:
            break;
        case StartKind::Boot:
            showConnectOnStart_ = false;
            break;
        case StartKind::ShowOptions:
            showConnectOnStart_ = false;
            showOptionsOnStart_ = true;
            break;
        // Link files and shell uploads write a hand-over and start the core program at once, so no
        // connect dialog is shown.
        case StartKind::LinkFile:
            writeLinkFileHandOver(request.linkFile);
            startCore();
            showConnectOnStart_ = false;
            break;
        case StartKind::ShellUpload:
            writeShellUploadHandOver(request.server, request.remotePath, request.files);
            startCore();
            showConnectOnStart_ = false;
            break;
        case StartKind::Address:
            startAddress_ = request.address;
            break;
        }
    } catch (const platform::RegistryError& e) {
        // A registry error while preparing the hand-over suppresses the connect dialog and tells
        // the user why.
        showConnectOnStart_ = false;
        showError(nullptr, QStringLiteral("The session could not be prepared:\n%1")
                               .arg(QString::fromStdString(e.what())));
    }
}

void LauncherWindow::handOverToFirstInstance() {
    ConsoleRequest request;
    // Forwards what this instance would have shown: the connect dialog with any start address,
    // which wins over settings. When neither would show, as after Boot or a link file, nothing is
    // sent.
    if (showConnectOnStart_) {
        request = {kPopupConnect, startAddress_};
    } else if (showOptionsOnStart_) {
        request = {kPopupOptions, {}};
    } else {
        return;
    }
    if (instance_.forward(request))
        return;
    // The other instance did not take the request; the user is told both on stderr and in a box.
    std::fprintf(stderr, "tandrel: another Tandrel is running but did not answer\n");
    showError(nullptr, QStringLiteral("Tandrel is already running but does not answer."));
}

void LauncherWindow::onRequest(const ConsoleRequest& request) {
    // Messages other than the two known ones are ignored.
    if (request.message == kPopupConnect)
        popUpConnect(request.address);
    else if (request.message == kPopupOptions)
        popUpSettings();
}

void LauncherWindow::updateCheckTick() {
    // Every tick after the first comes ten hours apart.
    updateCheckTimer_->setInterval(kUpdateCheckIntervalMs);
    QString coreVersion;
    try {
        // When the version can't be read, the signal carries an empty string.
        coreVersion = QString::fromStdString(platform::readStamp(programPath(Program::Core)));
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("update check: ") + e.what());
    }
    Q_EMIT updateCheckDue(coreVersion);
}

void LauncherWindow::loadHostList() {
    hostList_ = launcher::loadHostList();
    // Keeps a copy in hostList_ and gives the same list to the connect dialog.
    connectDialog_->setHostList(hostList_);
}

void LauncherWindow::showConnect() {
    // The list is reloaded, so hosts added since the last popup appear for completion.
    loadHostList();
    settingsDialog_->hide();
    tandLink_->hide();
    about_->hide();
    connectDialog_->popUp();
}

void LauncherWindow::connectToHost(const QString& host) {
    settingsDialog_->hide();
    tandLink_->hide();
    about_->hide();
    connectDialog_->popUp();
    // Loaded after the dialog is shown: the host box gets `host`, and its record is filled in as
    // leaving the box would.
    connectDialog_->loadHost(host);
}

void LauncherWindow::showSettings() {
    connectDialog_->hide();
    tandLink_->hide();
    about_->hide();
    settingsDialog_->popUp();
    Q_EMIT settingsRequested();
}

void LauncherWindow::showSiteManager() {
    connectDialog_->hide();
    settingsDialog_->hide();
    about_->hide();
    tandLink_->popUp();
}

void LauncherWindow::showHelp() {
    showHelpTopic(QLatin1String(help::kIntroduction));
}

void LauncherWindow::showAbout() {
    connectDialog_->hide();
    settingsDialog_->hide();
    tandLink_->hide();
    about_->refresh();
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void LauncherWindow::exitLauncher() {
    endProgram();
}

void LauncherWindow::popUpConnect(const QString& address) {
    loadHostList();
    if (!address.isEmpty())
        connectDialog_->fillFrom(parseAddress(address));
    connectDialog_->popUp();
}

void LauncherWindow::popUpSettings() {
    // Raised first, then the settings dialog opens in front as the menu's Settings choice would
    // open it.
    raise();
    showSettings();
}

void LauncherWindow::clipboardChanged() {
    // Does nothing until startup has finished, or while monitoring is off.
    if (!startupDone_ || !clipboardMonitorOn_)
        return;
    const QString text = clipboardLine(QGuiApplication::clipboard()->text());
    // Identical text does nothing, so copying the same line again does not reopen the dialog.
    if (text == lastClipboardText_)
        return;
    lastClipboardText_ = text;
    const auto fields = parseClipboardText(text);
    // Text without connection details is remembered but otherwise ignored.
    if (!fields)
        return;
    debugTrace("clipboard: connection details found");
    connectDialog_->fillFrom(*fields);
    connectDialog_->popUp();
}

} // namespace tandrel::launcher
