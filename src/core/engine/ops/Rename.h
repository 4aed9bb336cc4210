#pragma once
// Renames a file or folder of the server's current folder: RNFR, then RNTO.

#include "core/engine/OpContext.h"

#include <string>

namespace tandrel {

// True when both halves were accepted. A refused RNFR sends no RNTO (the server would only
// answer it with a sequence error) and shows an error box.
bool renameRemote(OpContext& ctx, const std::string& from, const std::string& to);

} // namespace tandrel
