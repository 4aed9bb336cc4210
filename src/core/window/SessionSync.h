#pragma once
// The session window's way into synchronisation: it makes the wizard and opens it for the
// list's selection (or all of the list) or for the folder tree's node.

#include "core/window/SessionContext.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

class SyncWizard;

class SessionSync : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Selects the folder tree's node as an entry of its parent folder; false when it can't.
        std::function<bool()> selectTreeNodeInParent;
    };

    SessionSync(SessionContext context, Hooks hooks);

    void synchronise();
    SyncWizard* wizard() const { return sync_; }

private:
    std::vector<std::string> syncNames(bool fromTree);

    SessionContext ctx_;
    Hooks hooks_;
    SyncWizard* sync_ = nullptr;
};

} // namespace tandrel
