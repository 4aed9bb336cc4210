#pragma once
// Lists the server's current folder: MLSD where the server offers it, LIST otherwise (and when
// MLSD is refused), the lines parsed into a Listing. Publishes nothing: the caller decides who
// sees the result. Every FTP listing (the window, walks, transfers) comes from here, by FtpFs.

#include "core/engine/FtpContext.h"
#include "core/engine/Listing.h"
#include "core/engine/RemoteFs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tandrel {

// The most one listing holds. A server may list any number of valid lines: 300 MB of them
// would be millions of rows and more than a gigabyte in this process. Two million rows or
// 512 MB of listing data, whichever comes first, is far beyond any real folder (a row costs
// about 100 bytes, so the cap holds a listing to about 200 MB plus its names). Reading stops
// at the cap; the rows read so far are kept and a red line says the listing was cut.
struct ListingCap {
    std::size_t rows = 2'000'000;
    std::uint64_t bytes = std::uint64_t{512} << 20;
};
// The cap in force; tests lower it so that reaching it costs little. A default ListingCap
// restores the usual one.
void setListingCap(ListingCap cap);
ListingCap listingCap();
// The red line of a listing cut at the cap, by its number of entries or by its size; every
// protocol's listing says it in the same words.
std::string listingCutByRows(std::size_t rows);
std::string listingCutBySize(std::uint64_t bytes);

ListResult listFolder(FtpContext& ctx, const ListOptions& options = {});

} // namespace tandrel
