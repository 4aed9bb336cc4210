#pragma once
// The facts the properties windows show, read from a listing row, and the tally that adds up
// what folders hold. The tally lists one folder a step, breadth first, so that its caller can
// stop between any two folders (the user has answered) and show the totals after each.

#include "core/engine/Listing.h"
#include "core/engine/OpContext.h"
#include "core/engine/ops/WalkBudget.h"
#include "shared/PropertiesInfo.h"

#include <cstdint>
#include <deque>
#include <string>

namespace tandrel {

// An absolute remote path as its folder and its name: "/a/b" gives "/a/" and "b". A final
// "/" is ignored, so "/a/b/" names the same item; "/" has no name.
struct RemoteItemPath {
    std::string folder;
    std::string name;
    std::string path() const { return folder + name; }
};
RemoteItemPath splitRemotePath(std::string path);

// "1.50 Kb (1 536 bytes)".
std::string sizeWithBytes(std::int64_t bytes);

// A file, link or folder of the listing of `folder` (absolute, ending in "/").
PropertiesInfo itemProperties(const ListingRow& row, const std::string& folder);
PropertiesInfo multipleProperties();

class FolderTally {
public:
    // A folder's own properties start at -1, so the folder itself is not counted; a selection
    // of several items starts at 0, so the selected folders are.
    explicit FolderTally(int firstFolderCount, const WalkLimits& limits = walkLimits())
        : folders_(firstFolderCount), budget_(limits) {}

    void addFile(std::int64_t size);
    // `path` absolute, ending in "/": counted and walked when its turn comes.
    void addFolder(const std::string& path);
    // Enters and lists the next folder and takes in what it holds. A folder that cannot be
    // entered or listed still counts as one, with nothing in it: counting the listing of
    // whatever folder the server stayed in would be wrong. False when no folder was left.
    bool step(OpContext& ctx);
    bool finished() const { return pending_.empty(); }
    // Set when the tally reached its walk bound and left folders uncounted: the folder where it
    // stopped, and why.
    std::string stopLine() const;

    PropertiesProgress progress() const;
    int files() const { return files_; }
    int folders() const { return folders_; }
    std::int64_t bytes() const { return bytes_; }

private:
    // Deeper than this is taken for a loop the server does not show as one.
    static constexpr int kMaxDepth = 64;
    struct Pending {
        std::string path;
        int depth = 0;
    };

    std::deque<Pending> pending_;
    std::int64_t bytes_ = 0;
    int files_ = 0;
    int folders_ = 0;
    int depth_ = 0; // of the folder being added from
    WalkBudget budget_;
};

} // namespace tandrel
