#pragma once
// The session window's part in drag and drop: its list and tree as drag sources and as drop
// targets, tied to the engine's commands and the window's boxes. Items of another session
// window dropped here start a server-to-server copy.

#include "core/window/SessionContext.h"
#include "core/window/SessionItemsDrag.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

class SessionDragSource;
class SessionDropTarget;

class SessionDragDrop : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The absolute remote paths of the list's selection.
        std::function<std::vector<std::string>()> selectedPaths;
        // A drag of these items to another session starts; returns the token it carries.
        std::function<QByteArray(const std::string& dragList)> offerDrag;
        std::function<void(const core::SessionItemsDrag& drag)> sessionItemsDropped;
    };

    SessionDragDrop(SessionContext context, Hooks hooks);

    SessionDragSource* dragSource() const { return drag_; }
    SessionDropTarget* dropTarget() const { return drop_; }

private:
    SessionContext ctx_;
    SessionDragSource* drag_ = nullptr;
    SessionDropTarget* drop_ = nullptr;
};

} // namespace tandrel
