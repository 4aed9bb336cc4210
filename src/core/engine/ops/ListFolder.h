#pragma once
// Lists the server's current folder: MLSD where the server offers it, LIST otherwise (and when
// MLSD is refused), the lines parsed into a Listing. Publishes nothing: the caller decides who
// sees the result. Every listing of the engine (the window, walks, transfers) comes from here.

#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"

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

ListResult listFolder(OpContext& ctx, const ListOptions& options = {});

} // namespace tandrel
