#include "core/engine/ops/Delete.h"

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/ops/RemoteWalker.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {

constexpr const char* kCancelWord = "CANCELDELETE";

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string counted(std::int64_t n, const char* one, const char* many) {
    if (n == 0)
        return {};
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

} // namespace

std::vector<DeleteItem> deleteItemsOf(const std::vector<std::string>& items) {
    std::vector<DeleteItem> out;
    for (const auto& item : items)
        if (item.size() > 1)
            out.push_back({withoutTrailingSlash(item.substr(1)), item.front() != 'F'});
    return out;
}

std::vector<DeleteItem> parseDeleteItems(const std::string& argument) {
    return deleteItemsOf(splitCommandItems(argument).items);
}

bool RemoteDelete::stopWanted() const {
    return ctx_.cancel.requested() || ctx_.cancel.interrupted(kCancelWord);
}

void RemoteDelete::showing(const std::string& name) {
    ctx_.report.post(ev::Deleting{name});
}

// False when the server refused: that ends the command.
bool RemoteDelete::deleteFile(const std::string& path) {
    showing(nameOf(path));
    if (!ctx_.fs.deleteFile(ctx_, path).ok) {
        ctx_.cancel.request();
        ctx_.report.errorBox("Cannot delete '" + path + "': Access denied.");
        return false;
    }
    ++result_.files;
    return true;
}

// False when the delete is to end (cancel, or a file that stays).
bool RemoteDelete::deleteTree(const std::string& path) {
    debugTrace("deleteDir: " + path);
    // The walk lists every folder first and shows none of it: only the deletions are news.
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    const std::string root = path.back() == '/' ? path : path + "/";
    // The window may have taken a link for a folder from an MLSD listing: a link goes alone,
    // and what it points to stays.
    if (ctx_.fs.offers(FsFeature::ListingHidesLinks) && listedAsLink(quiet, root))
        return deleteFile(withoutTrailingSlash(path));
    const WalkResult walk = RemoteWalker(quiet).walk(root, [&](const std::string& folder) {
        showing(nameOf(withoutTrailingSlash(folder)));
        return !stopWanted();
    });
    if (walk.cancelled || stopWanted())
        return false;
    for (const auto& skipped : walk.skipped)
        ctx_.report.message("Skipping folder: " + skipped, PaneColor::Red);
    // A folder that cannot be entered may still be empty, and then it can go.
    if (walk.folders.empty())
        removeFolder(root);
    // Breadth-first order, read backwards, reaches every folder after all folders below it.
    for (auto it = walk.folders.rbegin(); it != walk.folders.rend(); ++it) {
        for (const auto& row : it->listing->rows()) {
            if (row.isFolder())
                continue;
            // A name that is a path of its own would delete something outside this folder.
            if (row.name.empty() || row.name == "." || row.name == ".." ||
                row.name.find('/') != std::string::npos) {
                ctx_.report.message("Skipping unsafe name: " + row.name, PaneColor::Red);
                continue;
            }
            if (stopWanted() || !deleteFile(it->path + row.name))
                return false;
        }
        if (stopWanted())
            return false;
        removeFolder(it->path);
    }
    return true;
}

// Whether the server agreed or not, the delete goes on: what is left shows in the listing.
void RemoteDelete::removeFolder(const std::string& path) {
    const std::string folder = withoutTrailingSlash(path);
    showing(nameOf(folder));
    if (ctx_.fs.deleteFolder(ctx_, folder).ok)
        ++result_.folders;
}

DeleteResult RemoteDelete::run(const std::vector<DeleteItem>& items) {
    result_ = {};
    ctx_.report.post(ev::DeleteWindow{true});
    showing({});
    for (const auto& item : items) {
        if (stopWanted()) {
            result_.stopped = true;
            break;
        }
        const bool goOn = item.folder ? deleteTree(item.path) : deleteFile(item.path);
        if (!goOn) {
            result_.stopped = true;
            break;
        }
    }
    if (result_.stopped)
        ctx_.cancel.request();
    ctx_.report.post(ev::DeleteWindow{false});
    return result_;
}

std::string deleteSummary(std::int64_t files, std::int64_t folders) {
    const std::string f = counted(files, "file", "files");
    const std::string d = counted(folders, "folder", "folders");
    if (f.empty() && d.empty())
        return {};
    return (!f.empty() && !d.empty() ? f + " and " + d : f + d) + " deleted.";
}

void reportDeleteResult(Reporter& report, const DeleteResult& result) {
    if (result.stopped) {
        report.message("Delete cancelled or failed.", PaneColor::Red);
        return;
    }
    const std::string summary = deleteSummary(result.files, result.folders);
    if (!summary.empty())
        report.message(summary, PaneColor::Black);
}

} // namespace tandrel
