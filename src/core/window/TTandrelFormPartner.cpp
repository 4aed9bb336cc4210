// Items of another session window dropped onto this one: the start of a server-to-server copy.

#include "core/window/TTandrelForm.h"

namespace tandrel {

void TTandrelForm::sessionItemsDropped(const core::SessionItemsDrag& drag) {
    Q_UNUSED(drag);
    notAvailableYet("Server to server transfer");
}

}  // namespace tandrel
