#pragma once
// What a new name for a remote item must pass before a rename is sent: the characters that
// mean another thing on one system or another, and the names the folder already holds. Every
// place that renames (the list, the tree, the search results, the properties form) asks here,
// so that none of them can replace an existing entry behind the user's back.

#include <optional>
#include <string>

namespace tandrel {

class Listing;

inline constexpr const char* kForbiddenCharactersText =
    "A filename cannot contain any of the following characters:\n\\ / : * ? \" < > |";

// Any of \ / : * ? " < > | : names with them mean another thing on one system or another.
bool containsForbiddenCharacter(const std::string& name);

// Why `newName` may not replace `oldName` in a folder where `taken` entries already carry
// `newName`: the error text; an empty text for a refusal the user needs no word about (a
// blank name); nothing when the rename may go ahead. The characters are checked apart, first.
std::optional<std::string> renameRefusal(const std::string& oldName, const std::string& newName,
                                         int taken);

// How many entries of the whole listing carry exactly `name`: the ones the user hid count
// too, because the server still holds them and a rename onto one would replace it.
int entriesNamed(const Listing& listing, const std::string& name);

} // namespace tandrel
