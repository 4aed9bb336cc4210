#pragma once
// The lines of an MLSD reply (RFC 3659, "fact=value;...; name") as Listing rows.
//
// Unlike LIST, MLSD has one layout and gives the modification time in UTC to the second, so
// these rows carry exact times (ListingTime::utc). Permissions come from unix.mode where the
// server sends it, and are approximated from the perm fact otherwise.

#include "core/engine/Listing.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// One line; no row for the current and parent folder entries (type=cdir/pdir, "." and ".."),
// for a line without the blank before the name, or for an empty name. Never throws.
std::optional<ListingRow> parseMlsdLine(std::string_view line);

// The ten mode characters for a row of `kind` from an octal unix.mode ("0755", "644");
// nullopt when the text is not octal.
std::optional<std::array<char, 10>> modeCharacters(std::string_view octal, EntryKind kind);

// Whether the line's type fact is "dir", without parsing the rest; sorts lines as they arrive,
// so the listing is built in one pass with folders first.
bool isMlsdFolderLine(std::string_view line);

// The folder lines, then the other lines, into one listing, so folders come first in the order
// the server sent them (as buildListing orders a LIST reply). `stop` is asked before each line;
// true ends the parse.
Listing buildMlsdListing(const std::vector<std::string>& folderLines,
                         const std::vector<std::string>& fileLines,
                         const std::function<bool()>& stop = {});

} // namespace tandrel
