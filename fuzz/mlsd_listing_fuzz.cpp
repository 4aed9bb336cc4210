// An MLSD reply's data as a hostile server might send it: cut into lines, each line read on its
// own and all of them built into a listing. No crash; no row named "", "." or ".."; a row's
// name is the text after the line's first blank; a mode that is read gives ten characters of
// the mode alphabet.

#include "core/engine/ListingLines.h"
#include "core/engine/MlsdListing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkRow(const tandrel::ListingRow& row) {
    if (row.name.empty() || row.name == "." || row.name == "..")
        std::abort();
    (void)tandrel::listingDateText(row.time);
    const std::string mode = tandrel::permissionsText(row);
    if (!mode.empty() && mode.size() != 10)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> folders, files;
    tandrel::ListingLines lines(
        [&](std::string_view line) {
            if (line.size() > 1025)
                std::abort();
            if (auto row = tandrel::parseMlsdLine(line)) {
                checkRow(*row);
                if (row->name != line.substr(line.find(' ') + 1))
                    std::abort();
            }
            (tandrel::isMlsdFolderLine(line) ? folders : files).emplace_back(line);
        },
        1024);
    // Blocks of uneven size, as a data connection delivers them.
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 0, block = 1; at < size; at += block, block = block * 5 % 89 + 1)
        lines.feed(bytes + at, std::min(block, size - at));
    lines.finish();

    const tandrel::Listing listing = tandrel::buildMlsdListing(folders, files, {});
    for (const auto& row : listing.rows())
        checkRow(row);
    // The mode facts alone, as a server may write them.
    const std::string_view text(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, 12));
    for (auto kind : {tandrel::EntryKind::File, tandrel::EntryKind::Folder}) {
        if (auto mode = tandrel::modeCharacters(text, kind))
            for (char c : *mode)
                if (std::string_view("-dlrwxsStT").find(c) == std::string_view::npos)
                    std::abort();
    }
    return 0;
}
