#include "core/engine/ops/CopyOnServer.h"

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/ops/Delete.h"
#include "shared/LocalFiles.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// A fresh folder only this user can read: the files passing through may be private.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = workRoot() + "TMPXXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot create a temporary folder in " + workRoot());
        path_ = pattern + "/";
    }
    ~TemporaryFolder() {
        if (!deleteFileOrFolder(path_))
            debugTrace("Temporary folder left behind: " + path_);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

std::vector<bool> ServerCopy::copyItems(const std::vector<std::string>& items, std::string target) {
    std::vector<std::string> sources;
    for (const auto& item : deleteItemsOf(items))
        sources.push_back(item.path);
    if (target.empty() || target.back() != '/')
        target += '/';

    TemporaryFolder temp;
    // A copy is of everything: items hidden from the list would otherwise be left out, and a
    // move would then delete them with their folder.
    batch_.setHidden({});
    if (!batch_.download(sources, temp.path(), true))
        return {};

    // In the order of the command, so a cancel leaves the first items the complete ones.
    std::vector<std::string> entries;
    std::vector<int> entryOf(sources.size(), -1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string local = temp.path() + nameOf(sources[i]);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(local, ec))) {
            entryOf[i] = static_cast<int>(entries.size());
            entries.push_back(local);
        }
    }
    nav_.changeDir(target);
    // The target refused: uploading would put the copies wherever the server is now.
    if (nav_.folder.path() != target || entries.empty())
        return {};
    batch_.upload(entries, true, false);

    const std::vector<bool> uploaded = batch_.completedSources(entries.size());
    std::vector<bool> complete;
    for (int entry : entryOf)
        complete.push_back(entry >= 0 && uploaded[static_cast<std::size_t>(entry)]);
    return complete;
}

void ServerCopy::copy(const std::vector<std::string>& items, const std::string& target) {
    debugTrace("copyOnServer: " + joinCommandItems(items, target));
    copyItems(items, target);
}

void ServerCopy::move(const std::vector<std::string>& items, const std::string& target) {
    debugTrace("moveOnServer: " + joinCommandItems(items, target));
    const std::vector<bool> complete = copyItems(items, target);
    const std::vector<DeleteItem> all = deleteItemsOf(items);
    std::vector<DeleteItem> copied;
    for (std::size_t i = 0; i < all.size() && i < complete.size(); ++i)
        if (complete[i])
            copied.push_back(all[i]);
    if (copied.empty()) {
        ctx_.report.message("Delete cancelled or failed.", PaneColor::Red);
        return;
    }
    // What did not go over has had its say ("Upload cancelled or failed!"); what did goes.
    ctx_.cancel.reset();
    const std::string here = nav_.folder.path();
    const DeleteResult result = RemoteDelete(ctx_).run(copied);
    ctx_.cancel.reset();
    nav_.changeDir(here);
    reportDeleteResult(ctx_.report, result);
}

} // namespace tandrel
