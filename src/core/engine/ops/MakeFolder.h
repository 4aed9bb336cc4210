#pragma once
// A new folder in the server's current folder ("MKD "). The window lists the folder again
// itself, so nothing is listed here.

#include "core/engine/OpContext.h"

#include <string>

namespace tandrel {

// True when the server made the folder; a refusal was shown in an error box.
bool makeRemoteFolder(OpContext& ctx, const std::string& name);

} // namespace tandrel
