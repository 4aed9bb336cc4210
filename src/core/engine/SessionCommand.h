#pragma once
// What the session window asks of its engine: one struct per command, carried whole through
// the command slot. Paths are bytes as the server and the file system know them; nothing is
// escaped or joined on the way. Commands compare equal member by member.

#include <string>
#include <variant>
#include <vector>

namespace tandrel {

namespace cmd {

// The next line of the keep-alive list; the engine places it itself.
struct KeepAlive {
    bool operator==(const KeepAlive&) const = default;
};
struct Reload {
    bool operator==(const Reload&) const = default;
};
struct ChangeDir {
    std::string path; // absolute, or relative to the current folder
    bool operator==(const ChangeDir&) const = default;
};
struct Up {
    bool operator==(const Up&) const = default;
};
struct Download {
    std::vector<std::string> items; // absolute remote paths; a folder ends in "/"
    std::string target;             // the local folder
    bool operator==(const Download&) const = default;
};
struct Upload {
    std::vector<std::string> items; // local paths, into the current remote folder
    bool visible = true;            // false: no transfer window (a send-to of an edited copy)
    bool operator==(const Upload&) const = default;
};
// Uploads local files that were cut (in a file manager) and removes them once they are up.
struct CutPaste {
    std::vector<std::string> items;
    bool operator==(const CutPaste&) const = default;
};
struct DownloadThreaded {
    std::vector<std::string> items;
    std::string target;
    bool operator==(const DownloadThreaded&) const = default;
};
struct UploadThreaded {
    std::vector<std::string> items;
    bool operator==(const UploadThreaded&) const = default;
};
struct Reconnect {
    bool operator==(const Reconnect&) const = default;
};
struct Disconnect {
    bool operator==(const Disconnect&) const = default;
};
// Does nothing; the text form's "ABOR" placed as a command.
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct MakeFolder {
    std::string name;
    bool operator==(const MakeFolder&) const = default;
};
struct Rename {
    std::string from;
    std::string to;
    bool operator==(const Rename&) const = default;
};
// Each item a type letter ("F" a file, any other a folder) and the absolute path.
struct Delete {
    std::vector<std::string> items;
    bool operator==(const Delete&) const = default;
};
// Copies (or moves) remote items into another remote folder through a local copy.
struct CopyOnServer {
    std::vector<std::string> items;
    std::string target;
    bool move = false;
    bool operator==(const CopyOnServer&) const = default;
};
struct Custom {
    std::string line;
    bool operator==(const Custom&) const = default;
};
struct ServerHelp {
    bool operator==(const ServerHelp&) const = default;
};
// Opens a remote file in a local program and sends its saves back.
struct Edit {
    std::string path; // absolute remote path
    // "program|parameters" ("%1" standing for the file) as the send-to list stores it; empty:
    // the window is asked which program opens the file.
    std::string opener;
    // True when the file is not in the current folder: the engine goes there and back.
    bool elsewhere = false;
    bool operator==(const Edit&) const = default;
};
// The engine places it itself while edited copies are watched.
struct PollEdits {
    bool operator==(const PollEdits&) const = default;
};
struct Properties {
    std::vector<std::string> paths; // absolute
    bool operator==(const Properties&) const = default;
};
struct SyncCompare {
    std::vector<std::string> names; // entries of the current folder
    std::string localFolder;
    bool operator==(const SyncCompare&) const = default;
};
// One digit per entry of the last comparison: 0 nothing, 1 download, 2 upload.
struct SyncRun {
    std::string actions;
    bool operator==(const SyncRun&) const = default;
};
// What it looks for is set with SessionEngine::setSearchCriteria first.
struct Search {
    bool operator==(const Search&) const = default;
};
struct FxpMaster {
    std::vector<std::string> items; // absolute remote paths of the source session
    bool operator==(const FxpMaster&) const = default;
};
struct FxpSlave {
    bool operator==(const FxpSlave&) const = default;
};
// A command the engine does not know; only the text form can name one.
struct Unknown {
    std::string code;
    bool operator==(const Unknown&) const = default;
};

} // namespace cmd

using SessionCommand =
    std::variant<cmd::KeepAlive, cmd::Reload, cmd::ChangeDir, cmd::Up, cmd::Download, cmd::Upload,
                 cmd::CutPaste, cmd::DownloadThreaded, cmd::UploadThreaded, cmd::Reconnect,
                 cmd::Disconnect, cmd::Idle, cmd::MakeFolder, cmd::Rename, cmd::Delete,
                 cmd::CopyOnServer, cmd::Custom, cmd::ServerHelp, cmd::Edit, cmd::PollEdits,
                 cmd::Properties, cmd::SyncCompare, cmd::SyncRun, cmd::Search, cmd::FxpMaster,
                 cmd::FxpSlave, cmd::Unknown>;

// Written over a running command; the operation that watches for its word stops.
enum class StopWord {
    Abort,        // the Stop button, the search window's Stop: listings and walks stop
    Cancel,       // a synchronisation's or a server-to-server copy's Cancel
    CancelDelete, // the delete window's Cancel
};

// The word as operations compare it ("ABORT", "ABOR", "CANCELDELETE").
const char* stopWordText(StopWord word);

// A short name for traces ("Download", "ChangeDir").
const char* commandName(const SessionCommand& command);

} // namespace tandrel
