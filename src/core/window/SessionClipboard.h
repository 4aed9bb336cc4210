#pragma once
// Cut, copy and paste in the session window: text in the address box, remote items between
// session windows (in the private formats), local files from the file manager, and the
// address of an item as a URL.

#include "core/window/SessionContext.h"

#include <QObject>
#include <functional>

namespace tandrel {

class SearchWindow;

class SessionClipboard : public QObject {
    Q_OBJECT
public:
    enum class Action { Cut, Copy, Paste, CopyUrl };
    struct Hooks {
        // The search window; while it is shown, its selection is what is copied.
        std::function<SearchWindow*()> search;
    };

    SessionClipboard(SessionContext context, Hooks hooks);

    void run(Action action);
    void copyItems(bool cut);
    void pasteItems();
    void copyUrlToClipboard();

private:
    bool addressHasFocus() const;

    SessionContext ctx_;
    Hooks hooks_;
};

} // namespace tandrel
