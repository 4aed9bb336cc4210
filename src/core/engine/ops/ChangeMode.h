#pragma once
// Permissions of remote files and folders: "SITE CHMOD" with the mode as octal digits, for
// one item or for a whole folder tree. The server's answer is shown, not acted on: a refusal
// leaves the item as it was, and the count says how many were refused.

#include "core/engine/OpContext.h"

#include <string>

namespace tandrel {

struct ChangeModeResult {
    int changed = 0;
    int refused = 0;
    bool cancelled = false;
};

// One to four octal digits ("644", "55", "0"), the form the properties window writes.
bool validModeText(const std::string& mode);

// `path` is absolute. A mode that is not valid is never sent (a red line says so).
ChangeModeResult changeMode(OpContext& ctx, const std::string& path, const std::string& mode);

// The folder and everything below it. Links are left alone: the server would change what they
// point at, which may be anywhere. Files go first, then the folders from the deepest up, so
// a mode that closes a folder cannot keep the ones below it from being reached.
ChangeModeResult changeModeRecursive(OpContext& ctx, const std::string& folder,
                                     const std::string& mode);

} // namespace tandrel
