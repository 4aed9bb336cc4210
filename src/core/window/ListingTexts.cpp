/*
 * Makes the texts the list shows for a row: names with their link targets, grouped sizes, and the
 * Type column, whose descriptions are cached per extension in each FileTypes object.
 */
#include "core/window/ListingTexts.h"

#include "shared/Formatting.h"
#include "shared/ShellLookup.h"

namespace tandrel {

std::string shownName(const ListingRow& row) {
    if (!row.isLink() || row.linkTarget.empty())
        return row.name;
    return row.name + " -> " + row.linkTarget;
}

std::string sizeText(const ListingRow& row) {
    return groupThousands(row.size);
}

FileTypes::FileTypes()
    : lookup_([](std::string_view ext) { return getFileTypeDescription(ext); }) {}

const std::string& FileTypes::typeOf(const ListingRow& row) {
    static const std::string folder = "File Folder";
    static const std::string shortcut = "Shortcut";
    static const std::string unknown = "Unknown";
    if (row.isFolder())
        return folder;
    if (row.isLink())
        return shortcut;
    const std::size_t dot = row.name.rfind('.');
    if (dot == std::string::npos)
        return unknown;
    // The extension keeps its dot and its case, so ".TXT" and ".txt" are separate cache entries
    // and separate look-ups.
    const std::string_view ext = std::string_view(row.name).substr(dot);
    if (const auto it = byExtension_.find(ext); it != byExtension_.end())
        return it->second;
    // The transparent hash lets find take the view without building a string; only a miss copies
    // it. The returned reference survives later inserts, because unordered_map never moves its
    // elements.
    return byExtension_.emplace(std::string(ext), lookup_(ext)).first->second;
}

} // namespace tandrel
