#pragma once
// The launcher's hidden main window: the start-up, the one-instance rule, what the choices of
// its menu (TrayMenu) do, and the clipboard monitor that fills the connect dialog from copied
// addresses.

#include "launcher/SingleInstance.h"

#include <QStringList>
#include <QWidget>

class QTimer;

namespace tandrel::launcher {

class AboutBox;
class ConnectDialog;
class SettingsDialog;
class SiteManager;
class TrayMenu;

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
    TrayMenu* trayMenu() const { return trayMenu_; }
    bool isFirstInstance() const { return instance_.isFirst(); }
    QTimer* checkForUpdateTimer() const { return updateCheckTimer_; }

    // The settings dialog switches the clipboard monitor on and off through this.
    void setClipboardMonitor(bool on) { clipboardMonitorOn_ = on; }

    // Handlers, named after what they do; public so that tests drive them as the timers, the
    // menu and the second instance do.
    void finishStartup();
    void updateCheckTick();
    void showConnect();
    void connectToHost(const QString& host);
    void showSettings();
    void showSiteManager();
    void showHelp();
    void showAbout();
    void exitLauncher();
    void clipboardChanged();
    void loadHostList();
    // What a second launcher asks for.
    void popUpConnect(const QString& address);
    void popUpSettings();

Q_SIGNALS:
    // The settings dialog and the updater live in their own units and connect to these.
    void settingsRequested();
    void updateCheckDue(const QString& coreVersion);

private:
    void connectMenu();
    void applyCommandLine();
    void handOverToFirstInstance();
    void onRequest(const ConsoleRequest& request);

    QStringList arguments_;
    SingleInstance instance_;
    ConnectDialog* connectDialog_ = nullptr;
    AboutBox* about_ = nullptr;
    SettingsDialog* settingsDialog_ = nullptr;
    SiteManager* tandLink_ = nullptr;
    TrayMenu* trayMenu_ = nullptr;
    QTimer* startTimer_ = nullptr;
    QTimer* holderTimer_ = nullptr;
    QTimer* updateCheckTimer_ = nullptr;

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
