#pragma once
// Deletes remote files and whole folder trees ("DELE") with the delete window showing what
// goes. A folder is walked first, silently; then its files go and the folders are removed from
// the deepest up. Links are deleted as the links they are and never followed.
//
// The delete window's Cancel writes "CANCELDELETE" into the command slot; it is looked at
// before every file and folder, so a cancel leaves what was deleted deleted and the rest (also
// folders already emptied) in place. A file the server will not delete ends the whole command.

#include "core/engine/OpContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

struct DeleteItem {
    std::string path; // absolute
    bool folder = false;
};

// The items of a "DELE" argument: escaped items joined by "|", each a type letter ("F" for a
// file, any other for a folder) and the path.
std::vector<DeleteItem> parseDeleteItems(const std::string& argument);
// The same for items already split and decoded.
std::vector<DeleteItem> deleteItemsOf(const std::vector<std::string>& items);

struct DeleteResult {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool stopped = false; // cancelled, or a deletion was refused
};

class RemoteDelete {
public:
    explicit RemoteDelete(OpContext& ctx) : ctx_(ctx) {}

    // Deletes the items in order, the delete window shown meanwhile. The server is left
    // wherever the walks took it; cancel is requested when the result says stopped.
    DeleteResult run(const std::vector<DeleteItem>& items);

private:
    bool stopWanted() const;
    void showing(const std::string& name);
    bool deleteFile(const std::string& path);
    bool deleteTree(const std::string& path);
    void removeFolder(const std::string& path);

    OpContext& ctx_;
    DeleteResult result_;
};

// "2 files and 1 folder deleted.", "1 file deleted.", "" when nothing was deleted.
std::string deleteSummary(std::int64_t files, std::int64_t folders);

// The closing line of a delete: the summary in black, or the red line of a stopped one.
void reportDeleteResult(Reporter& report, const DeleteResult& result);

} // namespace tandrel
