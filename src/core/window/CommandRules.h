#pragma once
// The texts and checks of the session window's commands that need no window: the questions
// before a deletion, a reconnect and a disconnect, the refusals of a rename, the name of a new
// folder.

#include "core/engine/NameRules.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tandrel {

inline constexpr const char* kReconnectQuestion =
    "By reconnecting to the server, all connection dependant data, such as opened files, "
    "pending transfers, etc... are lost.\nAre you sure you want to reconnect to the server?";
inline constexpr const char* kDisconnectQuestion =
    "By disconnecting from the server, all connection dependant data, such as opened files, "
    "pending transfers, etc... are lost.\nAre you sure you want to disconnect from the server?";

// "Are you sure that you want to delete  'a.txt'?" or "... delete these 3 items?".
std::string deleteQuestion(std::size_t count, const std::string& firstName);

// base + extension, else base + " (2)" + extension, " (3)" and so on: the first that is not
// in `taken`.
std::string uniqueName(const std::string& base, const std::string& extension,
                       const std::vector<std::string>& taken);

} // namespace tandrel
