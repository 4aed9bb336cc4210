#pragma once
// The engine's part of a threaded transfer: the user's selection ("DWTH", "UPTH") expanded into
// single files for the pool, with every folder made on the other side before a worker needs
// it. Remote folders are walked through a silent context; the window's folder and listing stay
// as they are.

#include "core/engine/OpContext.h"
#include "core/engine/threaded/ThreadJob.h"

#include <string>
#include <vector>

namespace tandrel {

class SessionFolder;

// Remote paths into a local folder. A name from the server that would lead outside its folder
// is skipped with a red line. The server is back in the session's folder afterwards.
std::vector<ThreadJob> expandThreadedDownload(OpContext& ctx, SessionFolder& folder,
                                              const std::vector<std::string>& paths,
                                              const std::string& target);

// Local paths into the session's current remote folder. Linked folders are not walked into.
// Empty when a remote folder could not be made (already reported).
std::vector<ThreadJob> expandThreadedUpload(OpContext& ctx, SessionFolder& folder,
                                            const std::vector<std::string>& paths);

} // namespace tandrel
