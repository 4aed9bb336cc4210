#pragma once
// Creates the missing folders of a remote path, level by level, quietly (only a failure is
// reported). The server is back in `current` afterwards.

#include "core/engine/OpContext.h"

#include <string>

namespace tandrel {

struct MakeFoldersResult {
    bool ok = false;
    bool created = false; // at least one MKD succeeded
};

// `target` is absolute and ends in "/"; `current` is the server's folder now.
MakeFoldersResult makeFolders(OpContext& ctx, const std::string& current,
                              const std::string& target);

} // namespace tandrel
