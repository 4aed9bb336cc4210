#pragma once
// The per-user folder for the sockets and locks that processes of the suite meet at:
// $XDG_RUNTIME_DIR/tandrel-1.2, or a folder of the user's under the temporary folder where no
// runtime folder is set. Only the owner may enter it.

#include <cstdint>
#include <string>

namespace platform::ipc {

// The folder's path (no trailing "/"); does not create it.
std::string runtimeDir();
// Creates the folder when missing and checks it: a folder of someone else, or a link, is
// refused (false), and wider rights than the owner's are taken away.
bool preparePrivateFolder(const std::string& folder);
// Where the session of process `id` listens for its partners.
std::string sessionSocketPath(std::int64_t id);

} // namespace platform::ipc
