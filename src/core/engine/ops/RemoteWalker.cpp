#include "core/engine/ops/RemoteWalker.h"

#include "shared/Trace.h"

#include <deque>
#include <unordered_set>

namespace tandrel {

namespace {

// `path` and `folder` as PWD names them (each ends in "/"): whether `path` is `folder` or lies
// below it.
bool insideFolder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0;
}

} // namespace

WalkResult RemoteWalker::walk(const std::string& root, const FolderStart& onFolder,
                              const FolderListed& onListed) {
    WalkResult result;
    struct Pending {
        std::string path;
        int depth;
    };
    std::deque<Pending> pending{{root, 0}};
    // Where the server says each entered folder really is: a folder listed as a folder that
    // is in fact a link back up the tree shows up here a second time.
    std::unordered_set<std::string> seen;
    std::string realRoot; // where the server says the root is
    // Stop and quit reach a walk between two folders, not only the progress window's Cancel.
    auto stopped = [&] { return ctx_.cancel.requested() || ctx_.cancel.interrupted("ABORT"); };
    while (!pending.empty()) {
        if (stopped()) {
            result.cancelled = true;
            break;
        }
        Pending next = std::move(pending.front());
        pending.pop_front();
        if ((onFolder && !onFolder(next.path)) || stopped()) {
            result.cancelled = true;
            break;
        }
        if (next.depth > kMaxDepth) {
            result.skipped.push_back(next.path + " (deeper than " + std::to_string(kMaxDepth) +
                                     " levels: not followed)");
            continue;
        }
        if (!budget_.admit(next.path)) {
            debugTrace("RemoteWalker: bound reached at " + next.path);
            result.stoppedAt = next.path;
            result.skipped.push_back(next.path + " (" + budget_.stopReason() + ")");
            break;
        }
        if (!ctx_.fs.changeFolder(ctx_, next.path)) {
            debugTrace("RemoteWalker: cannot enter " + next.path);
            result.skipped.push_back(next.path + " (cannot enter)");
            continue;
        }
        // A server that does not answer PWD properly can't tell us; its paths stand in.
        const CurrentFolder pwd = ctx_.fs.currentFolder(ctx_);
        const std::string where = pwd.known ? pwd.path : next.path;
        if (next.depth == 0)
            realRoot = where;
        // A link the server lists as a folder leads wherever it points: what is there is not
        // part of this tree, and a delete or a transfer of the tree must not reach it.
        if (!insideFolder(where, realRoot)) {
            debugTrace("RemoteWalker: " + next.path + " is really " + where);
            result.skipped.push_back(next.path + " (leads outside " + root + ")");
            continue;
        }
        if (!seen.insert(where).second) {
            debugTrace("RemoteWalker: " + next.path + " leads back to " + where);
            result.skipped.push_back(next.path + " (already seen)");
            continue;
        }
        ListOptions options;
        options.linksMustShow = true;
        ListResult list = ctx_.fs.list(ctx_, options);
        if (!list.listed) {
            result.skipped.push_back(next.path + " (cannot list)");
            continue;
        }
        budget_.take(list.listing->rows().size());
        for (const auto& row : list.listing->rows()) {
            if (!row.isFolder())
                continue;
            // A name that would step out of the folder is never walked into.
            if (row.name.empty() || row.name == "." || row.name == ".." ||
                row.name.find('/') != std::string::npos)
                continue;
            pending.push_back({next.path + row.name + "/", next.depth + 1});
        }
        WalkedFolder walked{next.path, std::move(list.listing)};
        if (onListed)
            onListed(walked);
        else
            result.folders.push_back(std::move(walked));
    }
    return result;
}

bool listedAsLink(OpContext& ctx, const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash + 1 >= p.size())
        return false;
    if (!ctx.fs.changeFolder(ctx, p.substr(0, slash + 1)))
        return false;
    ListOptions options;
    options.linksMustShow = true;
    const ListResult list = ctx.fs.list(ctx, options);
    // By the exact name: a case-blind match could take a namesake folder's link for this one.
    const std::string name = p.substr(slash + 1);
    for (const ListingRow& row : list.listing->rows())
        if (row.name == name)
            return row.isLink();
    return false;
}

} // namespace tandrel
