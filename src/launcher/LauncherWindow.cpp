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
#include "launcher/TrayPanel.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

namespace tandrel::launcher {

namespace {

constexpr int kStartDelayMs = 70;
constexpr int kHintIntervalMs = 1000;
constexpr int kFirstUpdateCheckMs = 5000;
constexpr int kUpdateCheckIntervalMs = 36'000'000; // ten hours

bool settingsTreeExists() {
    try {
        return platform::Registry().keyExists(kRootKey);
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("settings tree: ") + e.what());
        return false;
    }
}

bool readClipboardMonitorSetting() {
    try {
        return platform::Registry().readInt(kRootKey, "clipboardmonitor") == 1;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("clipboardmonitor: ") + e.what());
        return false;
    }
}

QTimer* makeTimer(LauncherWindow* parent, int interval, void (LauncherWindow::*handler)()) {
    auto* t = new QTimer(parent);
    t->setInterval(interval);
    QObject::connect(t, &QTimer::timeout, parent, handler);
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
    settingsDialog_->setClipboardMonitorListener([this](bool on) { setClipboardMonitor(on); });
    tandLink_ = new SiteManager(connectDialog_);
    buildMenu();

    connect(&instance_, &SingleInstance::requestReceived, this, &LauncherWindow::onRequest);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &LauncherWindow::WMDrawClipboard);

    startTimer_ = makeTimer(this, kStartDelayMs, &LauncherWindow::startTimerTimer);
    startTimer_->setSingleShot(true);
    sessionsrunningTimer_ =
        makeTimer(this, kHintIntervalMs, &LauncherWindow::sessionsrunningTimerTimer);
    CheckForUpdateTimer_ =
        makeTimer(this, kFirstUpdateCheckMs, &LauncherWindow::CheckForUpdateTimerTimer);
}

LauncherWindow::~LauncherWindow() {
    delete panel_;
    delete tandLink_;
    delete settingsDialog_;
    delete about_;
    delete connectDialog_;
}

void LauncherWindow::buildMenu() {
    coolMenu_ = new QMenu(this);
    connect(coolMenu_, &QMenu::aboutToShow, this, &LauncherWindow::coolMenuPopup);

    Connect1 =
        coolMenu_->addAction(QStringLiteral("&Connect"), this, &LauncherWindow::Connect1Click);
    coolMenu_->setDefaultAction(Connect1);
    historyMenu_ = coolMenu_->addMenu(QStringLiteral("&History"));
    History1 = historyMenu_->menuAction();
    History1->setVisible(false);
    Settings1 =
        coolMenu_->addAction(QStringLiteral("&Settings"), this, &LauncherWindow::Settings1Click);
    TandLinkmanager1 = coolMenu_->addAction(QStringLiteral("Site &manager"), this,
                                            &LauncherWindow::TandLinkmanager1Click);
    coolMenu_->addSeparator();
    Help1 = coolMenu_->addAction(QStringLiteral("H&elp"), this, &LauncherWindow::Help1Click);
    About1 = coolMenu_->addAction(QStringLiteral("&About"), this, &LauncherWindow::About1Click);
    coolMenu_->addSeparator();
    Exit1 = coolMenu_->addAction(QStringLiteral("E&xit"), this, &LauncherWindow::Exit1Click);
}

void LauncherWindow::startTimerTimer() {
    startTimer_->stop();
    startupDone_ = true;
    showConnectOnStart_ = true;
    showOptionsOnStart_ = false;

    if (!settingsTreeExists()) {
        showError(nullptr, QStringLiteral("Registry error. Please re-install application!"));
        endProgram();
        return;
    }
    try {
        installDir_ = QString::fromStdString(installDir());
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("InstallDir: ") + e.what());
    }

    // Sessions asked for on the command line start before the one-instance test, so that a
    // second launcher still starts its session before it hands over and ends.
    applyCommandLine();

    if (!instance_.becomeFirst()) {
        if (instance_.folderUsable()) {
            handOverToFirstInstance();
            endProgram();
            return;
        }
        // Without a usable runtime folder there is no way to find another instance; running
        // is better than refusing to.
    }

    if (showOptionsOnStart_)
        OnWMPOPUPOPTIONS();
    setWindowTitle(QStringLiteral("Tandrel console"));
    clipboardMonitorOn_ = readClipboardMonitorSetting();
    loadHostList();
    hide();
    showMenuHolder();
    if (showConnectOnStart_) {
        if (!startAddress_.isEmpty())
            connectDialog_->fillFrom(parseFtpUrl(startAddress_));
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
        showConnectOnStart_ = false;
        showError(nullptr, QStringLiteral("The session could not be prepared:\n%1")
                               .arg(QString::fromStdString(e.what())));
    }
}

void LauncherWindow::handOverToFirstInstance() {
    ConsoleRequest request;
    if (showConnectOnStart_) {
        request = {kPopupConnect, startAddress_};
    } else if (showOptionsOnStart_) {
        request = {kPopupOptions, {}};
    } else {
        return;
    }
    if (instance_.forward(request))
        return;
    std::fprintf(stderr, "tandrel: another Tandrel is running but did not answer\n");
    showError(nullptr, QStringLiteral("Tandrel is already running but does not answer."));
}

void LauncherWindow::onRequest(const ConsoleRequest& request) {
    if (request.message == kPopupConnect)
        OnWMPOPUPCONNECT(request.address);
    else if (request.message == kPopupOptions)
        OnWMPOPUPOPTIONS();
}

void LauncherWindow::showMenuHolder() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        useTray();
        return;
    }
    if (!panel_) {
        panel_ = new TrayPanel(Connect1, historyMenu_, Help1, About1, Exit1);
        panel_->addMenuButton(Settings1);
        panel_->addMenuButton(TandLinkmanager1);
        panel_->setRefresh([this] { coolMenuPopup(); });
    }
    coolMenuPopup();
    panel_->show();
}

void LauncherWindow::useTray() {
    if (!tray_) {
        tray_ = new QSystemTrayIcon(programIcon(), this);
        tray_->setToolTip(QStringLiteral("Tandrel"));
        tray_->setContextMenu(coolMenu_);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        Connect1Click();
                });
    }
    tray_->show();
    if (panel_)
        panel_->hide();
}

void LauncherWindow::sessionsrunningTimerTimer() {
    if (tray_)
        tray_->setToolTip(QStringLiteral("Tandrel"));
    // A notification area that starts after the launcher (common when both start with the
    // desktop) takes over from the stand-in window.
    if (panel_ && panel_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        useTray();
}

void LauncherWindow::CheckForUpdateTimerTimer() {
    CheckForUpdateTimer_->setInterval(kUpdateCheckIntervalMs);
    QString coreVersion;
    try {
        coreVersion = QString::fromStdString(platform::readStamp(programPath(Program::Core)));
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("update check: ") + e.what());
    }
    Q_EMIT updateCheckDue(coreVersion);
}

void LauncherWindow::loadHostList() {
    hostList_ = launcher::loadHostList();
    connectDialog_->setHostList(hostList_);
}

void LauncherWindow::coolMenuPopup() {
    // The visibility changes only when it must: the stand-in window refreshes on activation,
    // and a button that vanished for a moment would lose the click that activated it.
    const QStringList hosts = historyHosts();
    historyMenu_->clear();
    for (const QString& host : hosts) {
        // Menus read "&" as a mnemonic mark; the host name travels as the action's data.
        QAction* item = historyMenu_->addAction(QString(host).replace(u'&', QStringLiteral("&&")));
        item->setData(host);
        connect(item, &QAction::triggered, this, [this, host] { historyclick(host); });
    }
    History1->setVisible(!hosts.isEmpty());
}

void LauncherWindow::Connect1Click() {
    loadHostList();
    settingsDialog_->hide();
    tandLink_->hide();
    about_->hide();
    connectDialog_->popUp();
}

void LauncherWindow::historyclick(const QString& host) {
    settingsDialog_->hide();
    tandLink_->hide();
    about_->hide();
    connectDialog_->popUp();
    connectDialog_->loadHost(host);
}

void LauncherWindow::Settings1Click() {
    connectDialog_->hide();
    tandLink_->hide();
    about_->hide();
    settingsDialog_->popUp();
    Q_EMIT settingsRequested();
}

void LauncherWindow::TandLinkmanager1Click() {
    connectDialog_->hide();
    settingsDialog_->hide();
    about_->hide();
    tandLink_->popUp();
}

void LauncherWindow::Help1Click() {
    showHelpTopic(QLatin1String(help::kIntroduction));
}

void LauncherWindow::About1Click() {
    connectDialog_->hide();
    settingsDialog_->hide();
    tandLink_->hide();
    about_->refresh();
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void LauncherWindow::Exit1Click() {
    endProgram();
}

void LauncherWindow::OnWMPOPUPCONNECT(const QString& address) {
    loadHostList();
    if (!address.isEmpty())
        connectDialog_->fillFrom(parseFtpUrl(address));
    connectDialog_->popUp();
}

void LauncherWindow::OnWMPOPUPOPTIONS() {
    raise();
    Settings1Click();
}

void LauncherWindow::WMDrawClipboard() {
    if (!startupDone_ || !clipboardMonitorOn_)
        return;
    const QString text = clipboardLine(QGuiApplication::clipboard()->text());
    if (text == lastClipboardText_)
        return;
    lastClipboardText_ = text;
    const auto fields = parseClipboardText(text);
    if (!fields)
        return;
    debugTrace("clipboard: connection details found");
    connectDialog_->fillFrom(*fields);
    connectDialog_->popUp();
}

} // namespace tandrel::launcher
