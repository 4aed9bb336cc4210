// Items of another session window dropped onto this one: the start of a server-to-server copy.

#include "core/window/TTandrelForm.h"

namespace tandrel::core {

void TTandrelForm::sessionItemsDropped(const SessionItemsDrag& drag) {
    Q_UNUSED(drag);
    notAvailableYet("Server to server transfer");
}

}  // namespace tandrel::core
