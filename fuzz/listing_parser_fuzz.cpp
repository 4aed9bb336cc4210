// A listing's data as a hostile server might send it: cut into lines, parsed as LIST and as
// MLSD lines, and built into listings. No crash, no line past the cap, no row named "." or
// "..".

#include "core/engine/ListingLines.h"
#include "core/engine/ListingParser.h"
#include "core/engine/MlsdListing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> folders, files;
    tandrel::ListingLines lines(
        [&](std::string_view line) {
            if (line.size() > 257)
                std::abort();
            (tandrel::isDirectoryLine(line) ? folders : files).emplace_back(line);
        },
        256);
    // Blocks of uneven size, as a data connection delivers them.
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 0, block = 1; at < size; at += block, block = block * 3 % 97 + 1)
        lines.feed(bytes + at, std::min(block, size - at));
    lines.finish();

    const tandrel::Listing list =
        tandrel::buildListing(folders, files, 2024, {}, tandrel::LineTrace::Off);
    for (const auto& row : list.rows())
        if (row.name == "." || row.name == "..")
            std::abort();
    const tandrel::Listing machine = tandrel::buildMlsdListing(folders, files, {});
    for (const auto& row : machine.rows())
        (void)tandrel::listingDateText(row.time), (void)tandrel::permissionsText(row);
    return 0;
}
