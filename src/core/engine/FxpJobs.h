#pragma once
// The files of a server-to-server copy: where each one is read on the source server and where
// it is written on the target server.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

struct FxpJob {
    std::string name;
    std::string from; // the folder on the source server: absolute, ends in "/"
    std::string to;   // the folder on the target, relative to the target's own: "" or ends in "/"
    std::int64_t size = 0;
    std::string date;
};

// The copy's items from the paths a drag named (relative ones are taken from `base`, the
// folder the source session is in). An item below `base` keeps its folders on the target, as
// the file list's selection always does; any other (the folder tree's own folder, a search
// result elsewhere on the server) lands in the target's folder by its name, as a download of
// it would. The server's root has no name and is left out.
std::vector<FxpJob> fxpJobsFor(const std::vector<std::string>& items, const std::string& base);

// The source server's PORT argument from what the target's session wrote into the master's
// block, or nothing. The block held the file's path before: a block the target never wrote
// (a file named like an address) names no address.
std::optional<std::string> fxpAddressFromBlock(const std::string& block,
                                               const std::string& writtenPath);

} // namespace tandrel
