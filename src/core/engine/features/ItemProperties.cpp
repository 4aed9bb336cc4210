// The properties of one remote item or of several. The window shows the facts at once
// and answers through a reply slot; until it does, the engine adds up what the selected
// folders hold and posts the running totals. Everything it does to find the items and to
// walk the folders is quiet: the user asked to look, not to see the conversation or to have
// the file list move. Only the changes the user confirms (SITE CHMOD, a rename) are shown.

#include "core/engine/features/ItemProperties.h"

#include "core/engine/NameRules.h"
#include "core/engine/ops/ChangeMode.h"
#include "core/engine/ops/Properties.h"
#include "core/engine/ops/Rename.h"
#include "shared/PropertiesInfo.h"
#include "shared/Trace.h"

#include <map>
#include <optional>

namespace tandrel {

namespace {

constexpr std::chrono::milliseconds kQuitCheck{100};

// Finds items in the listings of their folders. An item of the current folder is taken from
// the listing the window shows; any other folder is listed once per command.
class ItemLookup {
public:
    ItemLookup(OpContext& quiet, std::string current, std::shared_ptr<const Listing> shown)
        : quiet_(quiet), current_(std::move(current)), shown_(std::move(shown)) {}

    std::optional<ListingRow> find(const RemoteItemPath& item) {
        auto it = listings_.find(item.folder);
        if (it == listings_.end())
            it = listings_.emplace(item.folder, listingFor(item)).first;
        if (!it->second)
            return std::nullopt;
        const Listing& listing = *it->second;
        // The name as given first: a server may list "a" and "A" side by side.
        const int quick = listing.getDirListID(item.name);
        if (quick >= 0 && listing.row(quick).name == item.name)
            return listing.row(quick);
        for (const auto& row : listing.rows())
            if (row.name == item.name)
                return row;
        if (quick >= 0)
            return listing.row(quick);
        return std::nullopt;
    }
    // The listing a find() in `folder` used; null when there was none.
    std::shared_ptr<const Listing> listingOf(const std::string& folder) const {
        const auto it = listings_.find(folder);
        return it == listings_.end() ? nullptr : it->second;
    }
    // The server was taken away from the session's folder.
    bool moved() const { return moved_; }
    void setMoved() { moved_ = true; }

private:
    std::shared_ptr<const Listing> listingFor(const RemoteItemPath& item) {
        if (item.folder == current_ && shown_ && shown_->getDirListID(item.name) >= 0)
            return shown_;
        moved_ = true;
        if (!quiet_.fs.changeFolder(quiet_, item.folder))
            return nullptr;
        ListResult list = quiet_.fs.list(quiet_);
        return list.listed ? list.listing : nullptr;
    }

    OpContext& quiet_;
    std::string current_;
    std::shared_ptr<const Listing> shown_;
    std::map<std::string, std::shared_ptr<const Listing>> listings_;
    bool moved_ = false;
};

// A name the server could take for a path is not a new name.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

class PropertiesCommand {
public:
    PropertiesCommand(OpContext& ctx, SessionFolder& folder, const std::atomic<bool>& quit)
        : ctx_(ctx), folder_(folder), quit_(quit), start_(folder.path()), quiet_(ctx.with(silent_)),
          lookup_(quiet_, start_, folder.published()) {}

    void run(const std::vector<RemoteItemPath>& items) {
        const bool changed = items.size() == 1 ? single(items.front()) : multiple(items);
        goBack(changed);
    }

private:
    // True when something was sent that changes the listing.
    bool single(const RemoteItemPath& item) {
        const std::optional<ListingRow> row = lookup_.find(item);
        if (!row) {
            ctx_.report.message("Cannot show the properties of " + item.path() +
                                    ": it is not in the listing of its folder.",
                                PaneColor::Red);
            return false;
        }
        const PropertiesInfo info = itemProperties(*row, item.folder);
        auto slot = std::make_shared<AnswerSlot<PropertiesAnswer>>();
        ctx_.report.post(Asked<PropertiesQuestion>{{info}, slot});
        if (row->isFolder()) {
            FolderTally tally(-1);
            tally.addFolder(item.path() + "/");
            tallyUntilAnswered(tally, *slot);
        }
        const std::optional<PropertiesAnswer> answer = waitForAnswer(*slot);
        if (!answer || !answer->ok())
            return false;
        bool changed = false;
        if (answer->numericText != info.numericText) {
            changed = true;
            if (row->isFolder() && answer->recursive) {
                lookup_.setMoved(); // the walk leaves the server in the last folder
                changeModeRecursive(ctx_, item.path(), answer->numericText);
            } else {
                changeMode(ctx_, item.path(), answer->numericText);
            }
        }
        if (answer->itemName != info.itemName && renameAllowed(item, info, answer->itemName)) {
            changed = true;
            // Whole paths on both sides: wherever the walk left the server, the item stays in
            // its folder.
            const std::string renamed = item.folder + answer->itemName;
            if (renameRemote(ctx_, item.path(), renamed))
                followRename(item.path(), renamed);
        }
        return changed;
    }

    // The refusals of a rename in place hold here too. Most servers let RNTO replace an
    // existing file, so a name the folder already holds, shown or hidden, is refused before
    // anything is sent.
    bool renameAllowed(const RemoteItemPath& item, const PropertiesInfo& info,
                       const std::string& newName) {
        if (containsForbiddenCharacter(newName)) {
            ctx_.report.errorBox(kForbiddenCharactersText);
            return false;
        }
        if (!plainName(newName)) {
            ctx_.report.message("Not a file name: " + newName, PaneColor::Red);
            return false;
        }
        const std::shared_ptr<const Listing> listing = lookup_.listingOf(item.folder);
        const int taken = listing ? entriesNamed(*listing, newName) : 0;
        if (const auto refusal = renameRefusal(info.itemName, newName, taken)) {
            if (!refusal->empty())
                ctx_.report.errorBox(*refusal);
            return false;
        }
        return true;
    }

    bool multiple(const std::vector<RemoteItemPath>& items) {
        auto slot = std::make_shared<AnswerSlot<PropertiesAnswer>>();
        ctx_.report.post(Asked<PropertiesQuestion>{{multipleProperties()}, slot});
        FolderTally tally(0);
        for (const auto& item : items) {
            if (slot->answered())
                break;
            if (const auto row = lookup_.find(item); !row)
                debugTrace("PROP: not in the listing of its folder: " + item.path());
            else if (row->isFolder())
                tally.addFolder(item.path() + "/");
            else
                tally.addFile(row->size);
        }
        ctx_.report.post(ev::PropertiesTally{tally.progress()});
        tallyUntilAnswered(tally, *slot);
        waitForAnswer(*slot); // whatever the answer, nothing is sent for several items
        return false;
    }

    // The window answers every question, also when it goes away; an engine told to quit
    // does not wait for that, and takes it for Cancel.
    std::optional<PropertiesAnswer> waitForAnswer(AnswerSlot<PropertiesAnswer>& slot) {
        while (!slot.waitFor(kQuitCheck))
            if (quit_)
                return {};
        return slot.wait();
    }

    void tallyUntilAnswered(FolderTally& tally, const ReplySlot& slot) {
        while (!slot.answered() && !quit_ && !tally.finished()) {
            lookup_.setMoved();
            tally.step(quiet_);
            ctx_.report.post(ev::PropertiesTally{tally.progress()});
        }
        // The totals shown are then a part of the tree's.
        if (const std::string line = tally.stopLine(); !line.empty())
            ctx_.report.message(line, PaneColor::Red);
    }

    // A renamed folder may be the session's folder or hold it: the way back goes by the new
    // name.
    void followRename(const std::string& from, const std::string& to) {
        const std::string prefix = from + "/";
        if (start_.rfind(prefix, 0) == 0) {
            start_ = to + "/" + start_.substr(prefix.size());
            startRenamed_ = true;
        }
    }

    void goBack(bool changed) {
        Navigation nav{ctx_, folder_, true};
        if (startRenamed_) {
            nav.changeDir(start_);
            return;
        }
        if (lookup_.moved() && !quiet_.fs.changeFolder(quiet_, start_)) {
            nav.changeDir(start_); // says why, and shows where the server is instead
            return;
        }
        if (changed)
            nav.reloadDir();
    }

    OpContext& ctx_;
    SessionFolder& folder_;
    const std::atomic<bool>& quit_;
    std::string start_;
    bool startRenamed_ = false;
    SilentReporter silent_;
    OpContext quiet_;
    ItemLookup lookup_;
};

} // namespace

void showProperties(SessionParts& s, const cmd::Properties& c) {
    debugTrace("properties: " + std::to_string(c.paths.size()) + " items");
    std::vector<RemoteItemPath> items;
    for (const auto& path : c.paths)
        if (RemoteItemPath item = splitRemotePath(path); !item.name.empty() && !item.folder.empty())
            items.push_back(std::move(item));
    if (items.empty()) {
        s.report.message("Internal error: no item to show the properties of: " +
                             (c.paths.empty() ? std::string() : c.paths.front()),
                         PaneColor::Red);
        return;
    }
    PropertiesCommand(s.ctx, s.folder, s.quitRequested).run(items);
}

} // namespace tandrel
