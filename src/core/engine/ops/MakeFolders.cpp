/*
 * Creates each missing level of `target` through a silent context, so only the final failure
 * reaches the user. It starts from the deepest folder both paths share, then for each remaining
 * name lists, makes it if absent and steps in, and returns to `current` at the end.
 */
#include "core/engine/ops/MakeFolders.h"

#include "shared/Trace.h"

namespace tandrel {

MakeFoldersResult makeFolders(OpContext& ctx, const std::string& current,
                              const std::string& target) {
    debugTrace("createRemoteDirs: " + target);
    MakeFoldersResult result;
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);

    // Start from the longest leading part the two paths share.
    std::size_t common = 0;
    // Only up to the last shared "/": current "/a/b/" and target "/a/c/" give base "/a/" and rest
    // "c/".
    for (std::size_t i = 0; i < current.size() && i < target.size() && current[i] == target[i]; ++i)
        if (current[i] == '/')
            common = i + 1;
    const std::string base = current.substr(0, common);
    std::string rest = target.substr(common);
    bool moved = base != current;
    // The server must reach base before any MKD; failing there counts as a failure with nothing
    // made.
    bool failed = moved && !quiet.fs.changeFolder(quiet, base);
    // A rest of just "/" is the target's final slash, so every level has been handled.
    while (!failed && rest.size() > 1) {
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        const std::size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        if (part.empty())
            break;
        const ListResult list = quiet.fs.list(quiet);
        const int id = list.listing->getDirListID(part);
        // A plain file with this name blocks the path; a link is stepped into like a folder.
        if (id >= 0 && !list.listing->isFolder(id) && !list.listing->isLink(id)) {
            ctx.cancel.request();
            ctx.report.errorBox("Cannot replace " + part +
                                ": There is already a file with the same name as the folder "
                                "name you specified. Specify a different name.");
            if (moved)
                quiet.fs.changeFolder(quiet, current);
            return result;
        }
        if (id < 0) {
            if (!quiet.fs.makeFolder(quiet, part).ok) {
                failed = true;
                break;
            }
            result.created = true;
        }
        // Set before the change, so even a failed step still returns the server to `current`.
        moved = true;
        if (!quiet.fs.changeFolder(quiet, part))
            failed = true;
    }
    if (moved)
        quiet.fs.changeFolder(quiet, current);
    if (!failed) {
        result.ok = true;
        return result;
    }
    ctx.report.errorBox("Can't create remote directories, no permission, aborting.");
    ctx.report.message("Can't create remote directories, no permission, aborting.", PaneColor::Red);
    ctx.cancel.request();
    return result;
}

} // namespace tandrel
