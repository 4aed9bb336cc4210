/*
 * Turns a listing row into the properties window's text, and tallies what folders hold.
 * FolderTally keeps a queue of folders with their depths; the caller adds items, then calls step
 * until it returns false, each step listing one folder and queuing its subfolders within the walk
 * budget.
 */
#include "core/engine/ops/Properties.h"

#include "shared/Formatting.h"
#include "shared/Trace.h"

#include <limits>

namespace tandrel {

namespace {

constexpr const char* kUnknown = "Unknown";

// Empty names, ".", ".." and names with a slash would leave the folder or climb back up, so they
// are never queued.
bool steppable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

RemoteItemPath splitRemotePath(std::string path) {
    // The size guard keeps "/" whole; it then splits at index 0 into folder "/" and an empty name,
    // while "a/" gives folder "" and name "a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string sizeWithBytes(std::int64_t bytes) {
    std::string grouped = groupThousands(bytes);
    // The groups each end in a blank; the last one is not wanted before " bytes".
    while (!grouped.empty() && grouped.back() == ' ')
        grouped.pop_back();
    return formatSize(bytes) + " (" + grouped + " bytes)";
}

PropertiesInfo itemProperties(const ListingRow& row, const std::string& folder) {
    PropertiesInfo info;
    info.kind = row.isFolder() ? PropertiesKind::Folder : PropertiesKind::File;
    info.isLink = row.isLink();
    info.itemName = row.name;
    // A link that is also a folder reads as a folder; only non-folder links are called shortcuts.
    if (row.isFolder())
        info.typeText = "File Folder";
    else if (row.isLink())
        info.typeText = "FTP shortcut";
    info.folderPath = folder;
    if (row.isFolder()) {
        // A folder's contents are not listed here, so its size and count stay unknown.
        info.folderSizeText = kUnknown;
        info.containsText = kUnknown;
    } else {
        info.sizeText = sizeWithBytes(row.size);
    }
    info.dateText = listingDateText(row.time);
    info.permissions = permissionFlags(permissionsText(row));
    info.numericText = flagsToOctal(info.permissions);
    return info;
}

PropertiesInfo multipleProperties() {
    PropertiesInfo info;
    info.kind = PropertiesKind::Multiple;
    info.nameEditable = false;
    info.itemName = "Multiple files selected";
    info.typeText = "Multiple types";
    info.locationText = "Multiple locations";
    info.folderSizeText = kUnknown;
    info.containsText = kUnknown;
    info.dateText = "Multiple dates";
    info.numericText = "XXX";
    return info;
}

void FolderTally::addFile(std::int64_t size) {
    ++files_;
    // A size of zero or less adds nothing, and a size that would overflow the sum is dropped while
    // the file still counts.
    if (size > 0 && bytes_ <= std::numeric_limits<std::int64_t>::max() - size)
        bytes_ += size;
}

void FolderTally::addFolder(const std::string& path) {
    // depth_ is 0 outside step, so folders the caller adds start at depth 0.
    pending_.push_back({path, depth_});
}

bool FolderTally::step(OpContext& ctx) {
    if (pending_.empty())
        return false;
    const Pending next = std::move(pending_.front());
    pending_.pop_front();
    // Counted before any check, so a folder that is too deep, past the bound or unreadable still
    // counts as one.
    ++folders_;
    if (next.depth > kMaxDepth) {
        debugTrace("FolderTally: too deep, not entered: " + next.path);
        return true;
    }
    if (!budget_.admit(next.path)) {
        debugTrace("FolderTally: bound reached at " + next.path);
        // Once the budget refuses, every queued folder is dropped and the next step returns false.
        pending_.clear();
        return true;
    }
    if (!ctx.fs.changeFolder(ctx, next.path)) {
        debugTrace("FolderTally: cannot enter " + next.path);
        return true;
    }
    const ListResult list = ctx.fs.list(ctx);
    if (!list.listed)
        return true;
    budget_.take(list.listing->rows().size());
    // Subfolders queued below take this depth through addFolder; the reset afterwards puts later
    // caller additions back at 0.
    depth_ = next.depth + 1;
    for (const auto& row : list.listing->rows()) {
        if (row.isFolder()) {
            if (steppable(row.name))
                addFolder(next.path + row.name + "/");
        } else {
            addFile(row.size);
        }
    }
    depth_ = 0;
    return true;
}

std::string FolderTally::stopLine() const {
    if (!budget_.spent())
        return {};
    return "Not counted: " + budget_.stoppedAt() + " (" + budget_.stopReason() + ")";
}

PropertiesProgress FolderTally::progress() const {
    return {sizeWithBytes(bytes_),
            std::to_string(files_) + " files, " + std::to_string(folders_) + " folders"};
}

} // namespace tandrel
