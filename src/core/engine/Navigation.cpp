/*
 * Carries out the session's folder commands through RemoteFs and keeps SessionFolder in step. Each
 * move sets the path, remembers it, then reloads the listing, and `announce` decides whether the
 * status line and the window hear about it.
 */
#include "core/engine/Navigation.h"

#include "shared/Text.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {

// The folder a successful change leads to, seen from `current` (a backslash taken for "/").
std::string folderAfterCwd(const std::string& current, std::string path) {
    // Backslashes become '/'. An absolute path is returned as given, while a relative one is
    // appended to `current` with a closing '/': "/pub/" and "docs" give "/pub/docs/".
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path.front() == '/')
        return path;
    if (path.back() != '/')
        path += '/';
    return current + path;
}

} // namespace

void Navigation::getServerPath() {
    debugTrace("getServerPath");
    // The path is taken even when the server's answer was not proper and `known` is false.
    const std::string path = ctx.fs.currentFolder(ctx).path;
    folder.setPath(path);
    folder.remember(path, ctx.report, announce);
}

std::shared_ptr<const Listing> Navigation::reloadDir() {
    debugTrace("reloadDir");
    if (announce) {
        // Per WindowReporter::status, "|" leaves the third panel as it was and "" clears the
        // second.
        ctx.report.status("Retreiving dir list...", "", "|");
        folder.forget();
    }
    ListOptions options;
    if (announce)
        options.onListed = [&](const std::shared_ptr<const Listing>& listing) {
            folder.publish(listing, ctx.report);
        };
    const ListResult result = ctx.fs.list(ctx, options);
    // When no listing came about, the folder is not remembered again and the empty listing is
    // returned.
    if (!result.listed)
        return result.listing;
    folder.remember(folder.path(), ctx.report, announce);
    return result.listing;
}

std::shared_ptr<const Listing> Navigation::changeDir(const std::string& path) {
    debugTrace("changeDir: " + path);
    if (ctx.fs.changeFolder(ctx, path)) {
        // On success the new path is worked out locally instead of being asked of the server.
        const std::string next = folderAfterCwd(folder.path(), path);
        folder.setPath(next);
        folder.remember(next, ctx.report, announce);
    } else {
        // After a refusal the server is asked where it really is, so the path is correct before it
        // is listed.
        getServerPath();
        folder.remember(folder.path(), ctx.report, announce);
        std::string shown = path;
        for (char& c : shown)
            if (c == '\\')
                c = '/';
        ctx.report.errorBox("Cannot change to " + shown +
                            ": Directory does not exist or you have no permission to access it.");
    }
    // The listing is reloaded in both cases, which leaves the window showing whatever folder the
    // session is in.
    return reloadDir();
}

std::shared_ptr<const Listing> Navigation::cdup() {
    debugTrace("cdup");
    // Whether the server moved is not checked; the PWD that follows reads where it ended up.
    ctx.fs.changeToParent(ctx);
    getServerPath();
    folder.remember(folder.path(), ctx.report, announce);
    return reloadDir();
}

void Navigation::goToStartFolder(const std::string& initialDir) {
    const std::string dir = trimmedText(initialDir);
    if (!dir.empty()) {
        // changeDir already lists; the PWD afterwards replaces the locally worked-out path with
        // the server's own.
        changeDir(dir);
        getServerPath();
    } else {
        getServerPath();
        reloadDir();
    }
}

} // namespace tandrel
