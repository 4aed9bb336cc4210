#include "core/engine/Navigation.h"

#include "core/engine/ops/ChangeDir.h"
#include "core/engine/ops/ListFolder.h"
#include "shared/Text.h"
#include "shared/Trace.h"

namespace tandrel {

void Navigation::getServerPath() {
    const std::string path = printWorkingDirectory(ctx);
    folder.setPath(path);
    folder.remember(path, ctx.report, announce);
}

std::shared_ptr<const Listing> Navigation::reloadDir() {
    debugTrace("reloadDir");
    if (announce) {
        ctx.report.status("Retreiving dir list...", "", "|");
        folder.forget();
    }
    ListOptions options;
    if (announce)
        options.onListed = [&](const std::shared_ptr<const Listing>& listing) {
            folder.publish(listing, ctx.report);
        };
    const ListResult result = listFolder(ctx, options);
    if (!result.listed)
        return result.listing;
    folder.remember(folder.path(), ctx.report, announce);
    return result.listing;
}

std::shared_ptr<const Listing> Navigation::changeDir(const std::string& path) {
    debugTrace("changeDir: " + path);
    if (changeDirectory(ctx, path)) {
        const std::string next = folderAfterCwd(folder.path(), path);
        folder.setPath(next);
        folder.remember(next, ctx.report, announce);
    } else {
        getServerPath();
        folder.remember(folder.path(), ctx.report, announce);
        std::string shown = path;
        for (char& c : shown)
            if (c == '\\')
                c = '/';
        ctx.report.errorBox("Cannot change to " + shown +
                            ": Directory does not exist or you have no permission to access it.");
    }
    return reloadDir();
}

std::shared_ptr<const Listing> Navigation::cdup() {
    debugTrace("cdup");
    changeToParent(ctx);
    getServerPath();
    folder.remember(folder.path(), ctx.report, announce);
    return reloadDir();
}

void Navigation::goToStartFolder(const std::string& initialDir) {
    const std::string dir = trimmedText(initialDir);
    if (!dir.empty()) {
        changeDir(dir);
        getServerPath();
    } else {
        getServerPath();
        reloadDir();
    }
}

} // namespace tandrel
