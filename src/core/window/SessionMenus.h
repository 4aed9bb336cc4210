#pragma once
// The session window's menus: the menu bar, the pop-ups of the file list and the folder tree,
// and the rules that show and enable their items each time one opens. What an item does is
// the window's to tie to it (on); the menus know only the items.

#include "core/window/MenuRules.h"
#include "core/window/SessionContext.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace tandrel {

class SessionMenus : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The toolbar's actions that the menus show too.
        QAction* folders = nullptr;
        QAction* reconnect = nullptr;
        QAction* refresh = nullptr;
        QAction* close = nullptr;
        std::function<QMenu*(QWidget* parent, const char* objectName)> newMenu;
        std::function<QMenu*(QWidget* parent, const char* objectName, const QString& caption)>
            sendToMenu;
    };
    // The View menu's switches of the standard buttons, the address bar, the status bar and
    // the FTP messages, in that order.
    using Switches = std::array<QAction*, 4>;

    SessionMenus(SessionContext context, Hooks hooks);

    // Ties the items named to `handler`.
    void on(std::initializer_list<const char*> objectNames, std::function<void()> handler);
    // What the menus' rules look at, as things stand now.
    MenuFacts menuFacts() const;
    // Applies `rules` for the moment the menu opens.
    void applyFacts(QMenu* menu, MenuState (*rules)(const MenuFacts&), bool hideOthers);

    const Switches& switches() const { return switches_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* listPopup() const { return listPopup_; }

private:
    void buildMenuBar();
    void buildPopups();
    QAction* addItem(QMenu* menu, const std::string& objectName, const QString& caption);
    // What the list's and the tree's pop-ups share, from Search to Properties; the names of
    // their items start with `role`.
    void addSharedPopupItems(QMenu* pop, const std::string& role, bool withCopyUrl);

    SessionContext ctx_;
    Hooks hooks_;
    std::map<std::string, QAction*> items_;
    Switches switches_{};
    QMenu* fileMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* listPopup_ = nullptr;
};

} // namespace tandrel
