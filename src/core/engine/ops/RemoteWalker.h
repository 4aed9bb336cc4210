#pragma once
// Lists a whole remote tree without touching the window: the walk reports through whatever reporter
// its context has (a silent one, as a rule). Links are listed but never entered (the walk asks for
// listings where links show as links); a folder that cannot be entered, that leads back to one
// already seen, or whose real path (the current folder after entering it) is not below the root's,
// is skipped and named in the result. Folders come in breadth-first order, each with its listing. A
// walker counts what it lists against one WalkBudget over all its walks: at the bound it stops,
// keeps what it has and names the folder where it stopped among the skipped ones.

#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"
#include "core/engine/ops/WalkBudget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

struct WalkedFolder {
    std::string path; // absolute, ends in "/"
    std::shared_ptr<const Listing> listing;
};

struct WalkResult {
    std::vector<WalkedFolder> folders;
    std::vector<std::string> skipped; // folders not entered, with the reason
    bool cancelled = false;
    std::string stoppedAt; // the first folder left out when the walk reached its bound
};

class RemoteWalker {
public:
    // Deeper than this is taken for a loop the server does not show as one.
    static constexpr int kMaxDepth = 64;

    explicit RemoteWalker(OpContext& ctx, const WalkLimits& limits = walkLimits())
        : ctx_(ctx), budget_(limits) {}

    // Called before each folder is listed (progress texts); false stops the walk.
    using FolderStart = std::function<bool(const std::string& path)>;

    // Each folder as soon as it is listed. A walk given one keeps no listings in its result:
    // a caller that looks at each folder once need not hold the whole tree.
    using FolderListed = std::function<void(const WalkedFolder& folder)>;

    // Walks `root` (absolute, ends in "/") and everything below it. The server is left in the
    // last folder listed: the caller changes back to where it wants to be.
    WalkResult walk(const std::string& root, const FolderStart& onFolder = {},
                    const FolderListed& onListed = {});

private:
    OpContext& ctx_;
    WalkBudget budget_;
};

// Whether the parent folder's listing shows the entry at `path` (absolute) as a link. Where the
// usual listing may show a link as a folder (FsFeature::ListingHidesLinks), an operation about
// to walk a folder the window chose asks here first. Leaves the server in the parent folder;
// false when it cannot tell.
bool listedAsLink(OpContext& ctx, const std::string& path);

} // namespace tandrel
