#pragma once
// The texts the file list shows for a listing row. Rows hold facts; these are made only for the
// rows a view paints or a sort compares.

#include "core/engine/Listing.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tandrel {

// A link as "name -> target", the way servers list it; any other entry by its name.
std::string shownName(const ListingRow& row);
// "4 096 "; "0 " for folders of the DOS layout.
std::string sizeText(const ListingRow& row);

// The Type column: "File Folder", "Shortcut", the desktop's name for the extension, or
// "Unknown" for a name without one. Asking the desktop's type database costs far more than
// painting a row, so each extension is asked once for the life of the cache.
class FileTypes {
public:
    using Lookup = std::function<std::string(std::string_view extension)>;

    FileTypes();
    explicit FileTypes(Lookup lookup) : lookup_(std::move(lookup)) {}

    // Stays valid as long as the cache does.
    const std::string& typeOf(const ListingRow& row);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

    Lookup lookup_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> byExtension_;
};

} // namespace tandrel
