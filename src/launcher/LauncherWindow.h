#pragma once
// The launcher's hidden main window: the notification-area icon and its menu (or the small
// window that stands in for them), the start-up, the one-instance rule, the history, and the
// clipboard monitor that fills the connect dialog from copied addresses.

#include "launcher/SingleInstance.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace tandrel::launcher {

class AboutBox;
class ConnectDialog;
class SettingsDialog;
class SiteManager;
class TrayPanel;

class LauncherWindow : public QWidget {
    Q_OBJECT
public:
    // `arguments` without the program name; `runtimeFolder` holds the one-instance lock.
    explicit LauncherWindow(QStringList arguments,
                            QString runtimeFolder = SingleInstance::defaultFolder());
    ~LauncherWindow() override;

    ConnectDialog* connectDialog() const { return connectDialog_; }
    AboutBox* aboutBox() const { return about_; }
    SettingsDialog* settingsDialog() const { return settingsDialog_; }
    // The stand-in window, when there is no notification area; null otherwise.
    TrayPanel* trayPanel() const { return panel_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* coolMenu() const { return coolMenu_; }
    QMenu* historyMenu() const { return historyMenu_; }
    bool isFirstInstance() const { return instance_.isFirst(); }
    QTimer* checkForUpdateTimer() const { return CheckForUpdateTimer_; }

    // The settings dialog switches the clipboard monitor on and off through this.
    void setClipboardMonitor(bool on) { clipboardMonitorOn_ = on; }

    // Handlers, named after their timer, menu item or message.
    void startTimerTimer();
    void sessionsrunningTimerTimer();
    void CheckForUpdateTimerTimer();
    void coolMenuPopup();
    void Connect1Click();
    void historyclick(const QString& host);
    void Settings1Click();
    void TandLinkmanager1Click();
    void Help1Click();
    void About1Click();
    void Exit1Click();
    void OnWMPOPUPCONNECT(const QString& address);
    void OnWMPOPUPOPTIONS();
    void WMDrawClipboard();
    void loadHostList();

Q_SIGNALS:
    // The settings dialog and the updater live in their own units and connect to these.
    void settingsRequested();
    void updateCheckDue(const QString& coreVersion);

private:
    void buildMenu();
    void showMenuHolder();
    void useTray();
    void applyCommandLine();
    void handOverToFirstInstance();
    void onRequest(const ConsoleRequest& request);

    QStringList arguments_;
    SingleInstance instance_;
    ConnectDialog* connectDialog_ = nullptr;
    AboutBox* about_ = nullptr;
    SettingsDialog* settingsDialog_ = nullptr;
    SiteManager* tandLink_ = nullptr;
    TrayPanel* panel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* coolMenu_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QAction* Connect1 = nullptr;
    QAction* History1 = nullptr;
    QAction* Settings1 = nullptr;
    QAction* TandLinkmanager1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Exit1 = nullptr;
    QTimer* startTimer_ = nullptr;
    QTimer* sessionsrunningTimer_ = nullptr;
    QTimer* CheckForUpdateTimer_ = nullptr;

    QString installDir_;
    bool showConnectOnStart_ = true;
    bool showOptionsOnStart_ = false;
    bool startupDone_ = false;
    bool clipboardMonitorOn_ = false;
    QString lastClipboardText_;
    QString startAddress_;
    QStringList hostList_;
};

} // namespace tandrel::launcher
