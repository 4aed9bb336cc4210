#pragma once
// The session window's way into the search window: it makes the window, tied to the engine,
// the clipboard and drag and drop, and opens it on the folder the command points at.

#include "core/window/SessionContext.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

class SearchWindow;

class SessionSearch : public QObject {
    Q_OBJECT
public:
    enum class Origin { FileMenu, ListPopup, Tree, Toolbar };
    struct Hooks {
        std::function<void(bool cut)> copyItems;
        std::function<void(const std::vector<std::string>& paths)> dragItems;
    };

    SessionSearch(SessionContext context, Hooks hooks);

    // The menus of the list and the File menu search the selected folder; the tree's menu and
    // the toolbar search the session's folder.
    void searchFrom(Origin origin);
    SearchWindow* window() const { return search_; }

private:
    SessionContext ctx_;
    SearchWindow* search_ = nullptr;
};

} // namespace tandrel
