#pragma once
// What the session window asks of its engine: one struct per command, carried whole through
// the command slot. Paths are bytes as the server and the file system know them; nothing is
// escaped or joined on the way.

#include <string>
#include <variant>
#include <vector>

namespace tandrel {

namespace cmd {

struct KeepAlive {}; // the next line of the keep-alive list; the engine places it itself
struct Reload {};
struct ChangeDir {
    std::string path; // absolute, or relative to the current folder
};
struct Up {};
struct Download {
    std::vector<std::string> items; // absolute remote paths; a folder ends in "/"
    std::string target;             // the local folder
};
struct Upload {
    std::vector<std::string> items; // local paths, into the current remote folder
    bool visible = true;            // false: no transfer window (a send-to of an edited copy)
};
// Uploads local files that were cut (in a file manager) and removes them once they are up.
struct CutPaste {
    std::vector<std::string> items;
};
struct DownloadThreaded {
    std::vector<std::string> items;
    std::string target;
};
struct UploadThreaded {
    std::vector<std::string> items;
};
struct Reconnect {};
struct Disconnect {};
// Does nothing; the text form's "ABOR" placed as a command.
struct Idle {};
struct MakeFolder {
    std::string name;
};
struct Rename {
    std::string from;
    std::string to;
};
// Each item a type letter ("F" a file, any other a folder) and the absolute path.
struct Delete {
    std::vector<std::string> items;
};
// Copies (or moves) remote items into another remote folder through a local copy.
struct CopyOnServer {
    std::vector<std::string> items;
    std::string target;
    bool move = false;
};
struct Custom {
    std::string line;
};
struct ServerHelp {};
// Opens a remote file in a local program and sends its saves back.
struct Edit {
    std::string path; // absolute remote path
    // "program|parameters" ("%1" standing for the file) as the send-to list stores it; empty:
    // the window is asked which program opens the file.
    std::string opener;
    // True when the file is not in the current folder: the engine goes there and back.
    bool elsewhere = false;
};
struct PollEdits {}; // the engine places it itself while edited copies are watched
struct Properties {
    std::vector<std::string> paths; // absolute
};
struct SyncCompare {
    std::vector<std::string> names; // entries of the current folder
    std::string localFolder;
};
// One digit per entry of the last comparison: 0 nothing, 1 download, 2 upload.
struct SyncRun {
    std::string actions;
};
struct Search {}; // what it looks for is set with SessionEngine::setSearchCriteria first
struct FxpMaster {
    std::vector<std::string> items; // absolute remote paths of the source session
};
struct FxpSlave {};
// A command the engine does not know; only the text form can name one.
struct Unknown {
    std::string code;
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
