/*
 * Encodes each item's action as one digit in list order: Download, Upload, None gives "120".
 */
#include "shared/SyncItems.h"

namespace tandrel {

std::string syncActions(const std::vector<SyncItem>& items) {
    std::string actions;
    for (const auto& item : items)
        actions += static_cast<char>('0' + static_cast<int>(item.action));
    return actions;
}

} // namespace tandrel
