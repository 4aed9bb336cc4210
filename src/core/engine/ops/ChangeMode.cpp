#include "core/engine/ops/ChangeMode.h"

#include "core/engine/ops/RemoteWalker.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {

void send(OpContext& ctx, const std::string& path, const std::string& mode,
          ChangeModeResult& result) {
    if (ctx.fs.changeMode(ctx, path, mode).ok)
        ++result.changed;
    else
        ++result.refused;
}

bool refuseBadMode(OpContext& ctx, const std::string& mode) {
    if (validModeText(mode))
        return false;
    debugTrace("changeMode: not a mode: " + mode);
    ctx.report.message("Not a permission mode: " + mode, PaneColor::Red);
    return true;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool validModeText(const std::string& mode) {
    if (mode.empty() || mode.size() > 4)
        return false;
    for (char c : mode)
        if (c < '0' || c > '7')
            return false;
    return true;
}

ChangeModeResult changeMode(OpContext& ctx, const std::string& path, const std::string& mode) {
    ChangeModeResult result;
    if (refuseBadMode(ctx, mode))
        return result;
    send(ctx, path, mode, result);
    return result;
}

ChangeModeResult changeModeRecursive(OpContext& ctx, const std::string& folder,
                                     const std::string& mode) {
    ChangeModeResult result;
    if (refuseBadMode(ctx, mode))
        return result;
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);
    const std::string root = withoutTrailingSlash(folder) + "/";
    // A link the window took for a folder (from MLSD) is never walked: a mode sent through it
    // would change what it points to.
    if (ctx.fs.offers(FsFeature::ListingHidesLinks) && listedAsLink(quiet, root)) {
        ctx.report.message("Skipping link: " + withoutTrailingSlash(root), PaneColor::Red);
        return result;
    }
    const WalkResult walk = RemoteWalker(quiet).walk(root);
    if (walk.cancelled) {
        result.cancelled = true;
        return result;
    }
    for (const auto& skipped : walk.skipped)
        ctx.report.message("Skipping folder: " + skipped, PaneColor::Red);
    // A folder that cannot be entered may be just the one whose mode is to open it up.
    if (walk.folders.empty())
        send(ctx, withoutTrailingSlash(root), mode, result);
    // Breadth-first order read backwards reaches every folder after all folders below it.
    for (auto it = walk.folders.rbegin(); it != walk.folders.rend(); ++it) {
        for (const auto& row : it->listing->rows()) {
            if (row.isFolder() || row.isLink() || row.name.empty() || row.name == "." ||
                row.name == ".." || row.name.find('/') != std::string::npos)
                continue;
            if (ctx.cancel.requested()) {
                result.cancelled = true;
                return result;
            }
            send(ctx, it->path + row.name, mode, result);
        }
        send(ctx, withoutTrailingSlash(it->path), mode, result);
    }
    return result;
}

} // namespace tandrel
