#include "shared/SyncItems.h"

namespace tandrel {

std::string syncCommand(const std::vector<SyncItem>& items) {
    std::string command = "SYNC";
    for (const auto& item : items)
        command += static_cast<char>('0' + static_cast<int>(item.action));
    return command;
}

} // namespace tandrel
