/*
 * Gives the text forms of stop words and of command alternatives: the words that running
 * operations look for, and short names for traces. Neither function reads a command's members;
 * only which alternative it holds matters.
 */
#include "core/engine/SessionCommand.h"

#include <type_traits>

namespace tandrel {

// Every enumerator returns inside the switch. These texts are the words operations match, so
// changing one here means changing it where it is compared.
const char* stopWordText(StopWord word) {
    switch (word) {
    case StopWord::Abort:
        return "ABORT";
    case StopWord::Cancel:
        return "ABOR";
    case StopWord::CancelDelete:
        return "CANCELDELETE";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

namespace {

// Resolved at compile time, one branch per type. cmd::Unknown is in no branch, so it takes the
// final else like any unlisted type. A new SessionCommand alternative therefore needs a branch
// here, or it traces as "Unknown".
template <typename T> constexpr const char* nameOf() {
    using namespace cmd;
    if constexpr (std::is_same_v<T, KeepAlive>)
        return "KeepAlive";
    else if constexpr (std::is_same_v<T, Reload>)
        return "Reload";
    else if constexpr (std::is_same_v<T, ChangeDir>)
        return "ChangeDir";
    else if constexpr (std::is_same_v<T, Up>)
        return "Up";
    else if constexpr (std::is_same_v<T, Download>)
        return "Download";
    else if constexpr (std::is_same_v<T, Upload>)
        return "Upload";
    else if constexpr (std::is_same_v<T, CutPaste>)
        return "CutPaste";
    else if constexpr (std::is_same_v<T, DownloadThreaded>)
        return "DownloadThreaded";
    else if constexpr (std::is_same_v<T, UploadThreaded>)
        return "UploadThreaded";
    else if constexpr (std::is_same_v<T, Reconnect>)
        return "Reconnect";
    else if constexpr (std::is_same_v<T, Disconnect>)
        return "Disconnect";
    else if constexpr (std::is_same_v<T, Idle>)
        return "Idle";
    else if constexpr (std::is_same_v<T, MakeFolder>)
        return "MakeFolder";
    else if constexpr (std::is_same_v<T, Rename>)
        return "Rename";
    else if constexpr (std::is_same_v<T, Delete>)
        return "Delete";
    else if constexpr (std::is_same_v<T, CopyOnServer>)
        return "CopyOnServer";
    else if constexpr (std::is_same_v<T, Custom>)
        return "Custom";
    else if constexpr (std::is_same_v<T, ServerHelp>)
        return "ServerHelp";
    else if constexpr (std::is_same_v<T, Edit>)
        return "Edit";
    else if constexpr (std::is_same_v<T, PollEdits>)
        return "PollEdits";
    else if constexpr (std::is_same_v<T, Properties>)
        return "Properties";
    else if constexpr (std::is_same_v<T, SyncCompare>)
        return "SyncCompare";
    else if constexpr (std::is_same_v<T, SyncRun>)
        return "SyncRun";
    else if constexpr (std::is_same_v<T, Search>)
        return "Search";
    else if constexpr (std::is_same_v<T, FxpMaster>)
        return "FxpMaster";
    else if constexpr (std::is_same_v<T, FxpSlave>)
        return "FxpSlave";
    else
        return "Unknown";
}

} // namespace

const char* commandName(const SessionCommand& command) {
    // std::visit calls the lambda with the held alternative, and decay_t strips the const
    // reference so is_same_v matches the bare struct. A command holding cmd::Edit gives "Edit".
    return std::visit([](const auto& c) { return nameOf<std::decay_t<decltype(c)>>(); }, command);
}

} // namespace tandrel
