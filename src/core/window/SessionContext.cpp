/*
 * Answers the window parts' questions about the engine and the tree, giving "/" and false while no
 * engine exists.
 */
#include "core/window/SessionContext.h"

#include "core/engine/SessionControl.h"
#include "core/window/FolderTree.h"

namespace tandrel {

std::string SessionContext::currentPath() const {
    SessionControl* e = engine ? engine() : nullptr;
    return e ? e->currentPath() : std::string("/");
}

bool SessionContext::connected() const {
    SessionControl* e = engine ? engine() : nullptr;
    // An engine that has ended counts as not connected, whatever its login state.
    return e && e->connected() && !e->ended();
}

bool SessionContext::treeHasFocus() const {
    return tree->isVisible() && tree->hasFocus();
}

} // namespace tandrel
