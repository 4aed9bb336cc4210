#pragma once
// The launcher's menu and where it lives: the notification-area icon, or the small window that
// stands in for it. It only says what the user chose; the launcher window acts on it.

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tandrel::launcher {

class TrayPanel;

class TrayMenu : public QObject {
    Q_OBJECT
public:
    // `owner` parents the menu; the stand-in window is a top level of its own.
    explicit TrayMenu(QWidget* owner);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_; }
    QMenu* historyMenu() const { return historyMenu_; }
    // The stand-in window, when there is no notification area; null otherwise.
    TrayPanel* panel() const { return panel_; }
    QSystemTrayIcon* icon() const { return icon_; }

    // Lists the hosts of the history again; the history item shows only when there are some.
    void refreshHistory();
    // Puts the menu where the user can reach it: the icon, or the stand-in window.
    void showHolder();
    // Called now and then: a notification area that appears later takes over.
    void keepHolderCurrent();

Q_SIGNALS:
    void connectChosen();
    void hostChosen(const QString& host);
    void settingsChosen();
    void siteManagerChosen();
    void helpChosen();
    void aboutChosen();
    void exitChosen();

private:
    void useIcon();

    QMenu* menu_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QAction* connectAction_ = nullptr;
    QAction* historyAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* siteManagerAction_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    TrayPanel* panel_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace tandrel::launcher
