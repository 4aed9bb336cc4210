#pragma once
// Lists the server's current folder: MLSD where the server offers it, LIST otherwise (and when
// MLSD is refused), the lines parsed into a Listing. Publishes nothing: the caller decides who
// sees the result. Every listing of the engine (the window, walks, transfers) comes from here.

#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tandrel {

struct ListResult {
    // False when no listing came about (PORT refused, the server never connected back); the
    // reason was reported. A LIST the server refused, or one stopped by the user, still counts
    // as listed, with what was read.
    bool listed = false;
    bool stopped = false;
    std::shared_ptr<const Listing> listing = std::make_shared<const Listing>();
};

struct ListOptions {
    // Runs once the listing is complete and before the closing reply is read, so the window
    // can show the rows while the server's last line is still on its way.
    std::function<void(const std::shared_ptr<const Listing>&)> onListed;
    // LIST even where MLSD is offered. RFC 3659 leaves links to the server, and some (such as
    // pyftpdlib) describe a link as whatever it points to; a walk that deletes or changes
    // modes must see links as links so it never steps through one out of the tree.
    bool linksMustShow = false;
};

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

ListResult listFolder(OpContext& ctx, const ListOptions& options = {});

} // namespace tandrel
