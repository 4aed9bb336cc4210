// Items of another session window dropped onto this one: the start of a server-to-server copy.

#include "core/window/FxpSession.h"
#include "core/window/SessionWindow.h"

namespace tandrel {

void SessionWindow::sessionItemsDropped(const core::SessionItemsDrag& drag) {
    fxp_->itemsDroppedHere(drag.sourcePid, drag.token, drag.dragList.toStdString());
}

} // namespace tandrel
