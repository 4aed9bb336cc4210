#pragma once
// The launcher's menu as a small window, for desktops without a notification area (GNOME
// without extensions, a bare X server): without it the launcher would run with no way in.

#include <QWidget>
#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;

namespace tandrel::launcher {

class TrayPanel : public QWidget {
    Q_OBJECT
public:
    // One button per action, in the menu's order; `history` opens as a drop-down.
    TrayPanel(QAction* connect, QMenu* history, QAction* help, QAction* about, QAction* exit);

    // Called whenever the window becomes active, so the history is fresh when the user looks.
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    QPushButton* button(const QString& text) const;
    // A further menu item, as a button after the history.
    void addMenuButton(QAction* action);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> refresh_;
    QAction* exit_;
    QHBoxLayout* buttons_ = nullptr;
    int nextButton_ = 2;
};

} // namespace tandrel::launcher
