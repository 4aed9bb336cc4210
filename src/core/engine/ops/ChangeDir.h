#pragma once
// Moving about the server's folders: CWD, CDUP and PWD. Each returns what the server said; the
// session decides what becomes its current folder and who is told.

#include "core/engine/FtpContext.h"

#include <optional>
#include <string>

namespace tandrel {

// "CWD path" ("\" taken for "/"). True unless the server refused with 550 or 501 (or said
// nothing at all).
bool changeDirectory(FtpContext& ctx, const std::string& path);
// "CDUP" (shown as the pane always showed it).
void changeToParent(FtpContext& ctx);
// The folder in a PWD reply's quotes, "/" separated and ending in "/".
std::string pathFromPwdReply(const Reply& r);

} // namespace tandrel
