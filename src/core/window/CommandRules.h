#pragma once
// The texts and checks of the session window's commands that need no window: the questions
// before a deletion, a reconnect and a disconnect, the refusals of a rename, the name of a new
// folder.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

inline constexpr const char* kForbiddenCharactersText =
    "A filename cannot contain any of the following characters:\n\\ / : * ? \" < > |";
inline constexpr const char* kReconnectQuestion =
    "By reconnecting to the server, all connection dependant data, such as opened files, "
    "pending transfers, etc... are lost.\nAre you sure you want to reconnect to the server?";
inline constexpr const char* kDisconnectQuestion =
    "By disconnecting from the server, all connection dependant data, such as opened files, "
    "pending transfers, etc... are lost.\nAre you sure you want to disconnect from the server?";

// Any of \ / : * ? " < > | : names with them mean another thing on one system or another.
bool containsForbiddenCharacter(const std::string& name);

// Why `newName` may not replace `oldName` in a folder where `taken` entries already carry
// `newName`: the error text; an empty text for a refusal the user needs no word about (a
// blank name); nothing when the rename may go ahead. The characters are checked apart, first.
std::optional<std::string> renameRefusal(const std::string& oldName, const std::string& newName,
                                         int taken);

// "Are you sure that you want to delete  'a.txt'?" or "... delete these 3 items?".
std::string deleteQuestion(std::size_t count, const std::string& firstName);

// base + extension, else base + " (2)" + extension, " (3)" and so on: the first that is not
// in `taken`.
std::string uniqueName(const std::string& base, const std::string& extension,
                       const std::vector<std::string>& taken);

} // namespace tandrel
