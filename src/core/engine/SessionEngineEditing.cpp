// Remote files opened in a local program ("-EDT", "-SED") and the watch over their copies
// ("-POL"): every change to a copy goes back to the folder the file came from.

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/SessionEngine.h"
#include "platform/net/SocketError.h"
#include "platform/process/ChildProcess.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tandrel {

namespace {

constexpr std::int64_t kDefaultPollMs = 1000;
constexpr std::int64_t kShortestPollMs = 200;

std::string sessionTempFolder() {
    try {
        return workRoot() + "temp/" + std::to_string(::getpid()) + "/";
    } catch (const std::exception& e) {
        debugTrace(std::string("No work folder for edited files: ") + e.what());
        return "/tmp/tandrel-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) +
               "/";
    }
}

} // namespace

EditedFiles& SessionEngine::edits() {
    if (!edits_)
        edits_ = std::make_unique<EditedFiles>(sessionTempFolder());
    return *edits_;
}

void SessionEngine::readEditPollInterval() {
    std::int64_t ms = kDefaultPollMs;
    try {
        ms = getEditModePollInterval();
    } catch (const std::exception&) {
    }
    editPollIntervalMs_ = ms < kShortestPollMs ? kShortestPollMs : ms;
}

void SessionEngine::editFile(const std::string& arg) {
    openForEditing(arg);
}

void SessionEngine::editFileInFolder(const std::string& arg) {
    const CommandItems parts = splitCommandItems(arg);
    if (parts.items.empty())
        return;
    const std::string start = folder_.path();
    const std::string folder = folderOf(parts.items.front());
    if (folder != start)
        navigation().changeDir(folder);
    openForEditing(arg);
    if (folder_.path() != start)
        navigation().changeDir(start);
}

// The argument: the remote path and the listing's date, escaped and joined, then optionally
// ">" and a program with its parameters ("program|parameters", "%1" standing for the file).
void SessionEngine::openForEditing(const std::string& arg) {
    debugTrace("editFileOnServer: " + arg);
    const CommandItems parts = splitCommandItems(arg);
    if (parts.items.empty() || parts.items.front().empty())
        return;
    const std::string remote = parts.items.front();
    const std::string name = nameOf(remote);
    report_.message("Opening file " + remote, PaneColor::Black);

    EditedFiles& list = edits();
    const std::string folder = list.newCopyFolder();
    if (folder.empty()) {
        report_.message("Can't open file '" + remote + "': no temporary folder could be made in " +
                            list.sessionFolder(),
                        PaneColor::Red);
        return;
    }
    EditedFile file;
    file.localName = name;
    file.localFolder = folder;
    file.remoteName = name;
    file.remoteFolder = folder_.path();
    const std::string local = file.localPath();

    std::vector<std::string> argv;
    if (parts.hasTarget && !parts.target.empty()) {
        const auto bar = parts.target.find('|');
        argv =
            programArguments(parts.target.substr(0, bar),
                             bar == std::string::npos ? "" : parts.target.substr(bar + 1), local);
    } else {
        // The desktop tells a file's type by its name: a placeholder of that name stands in
        // while the window looks the program up.
        std::ofstream(local) << "Tandrel temp file\n";
        const std::any answer =
            report_.ask({MsgEditProgram, 0, 0, EditProgramQuestion{local, remote}});
        if (const auto* a = std::any_cast<std::vector<std::string>>(&answer))
            argv = *a;
    }
    std::error_code ec;
    std::filesystem::remove(local, ec);
    if (argv.empty()) {
        report_.message("Can't open file '" + remote +
                            "'. File is not associate with any program/viewer. ",
                        PaneColor::Red);
        EditedFiles::removeCopy(file);
        return;
    }
    bool downloaded = false;
    try {
        downloaded = batch_.download(joinCommandItems({remote}, folder), true);
    } catch (const ::platform::net::SocketError&) {
        EditedFiles::removeCopy(file);
        throw;
    }
    if (!downloaded || !std::filesystem::exists(local, ec)) {
        EditedFiles::removeCopy(file);
        return;
    }
    // What the server has now: any save from here on, even one before the first look, differs.
    file.date = localFileDate(local);
    const platform::SpawnResult started = platform::spawnProgram(argv, folder);
    editPollActive = true;
    if (started.pid <= 0) {
        report_.message("Can't start " + argv.front() + ": " + started.error, PaneColor::Red);
        EditedFiles::removeCopy(file);
        return;
    }
    debugTrace("Started " + argv.front() + " as " + std::to_string(started.pid));
    file.pid = started.pid;
    file.startedMs = nowMs();
    list.add(std::move(file));
}

// Programs are looked at on every turn of the engine's loop, not only when it polls, so the
// time of an exit is known closely: one that is gone within moments of its start handed the
// file on.
void SessionEngine::noticeHandOvers() {
    if (!edits_)
        return;
    const std::int64_t now = nowMs();
    for (EditedFile& f : edits_->rows()) {
        if (f.exited || !platform::childEnded(f.pid))
            continue;
        f.exited = true;
        f.handedOver = now - f.startedMs < EditedFiles::kHandOverMs;
        if (f.handedOver)
            debugTrace("Program " + std::to_string(f.pid) + " handed " + f.localName +
                       " on; watched until the session ends");
    }
}

EditUpload SessionEngine::uploadChanges(EditedFile& file) {
    debugTrace("updateChangesInEditedFile");
    const std::string local = file.localPath();
    const std::string date = localFileDate(local);
    if (date == "---") {
        report_.message("Can't read from '" + local + "' File is locked.", PaneColor::Red);
        return EditUpload::Waiting;
    }
    if (date == file.date)
        return EditUpload::Unchanged;
    if (!connected || !ctx_.fs.connected()) {
        // The user disconnected (or a reconnect failed): the change waits for the next login
        // instead of taking the lost-connection path and reconnecting on its own.
        if (date != file.failedDate)
            report_.message("Saved " + file.localName +
                                "...waiting (not connected). Buffering until the session is "
                                "connected again.",
                            PaneColor::Black);
        file.failedDate = date;
        file.failedTries = 0;
        file.retryAtMs = 0;
        return EditUpload::Waiting;
    }
    // A change that failed waits for its time; a new save is tried at once.
    if (date == file.failedDate && nowMs() < file.retryAtMs)
        return EditUpload::Waiting;
    const std::string start = folder_.path();
    if (file.remoteFolder != start) {
        navigation().changeDir(file.remoteFolder);
        if (folder_.path() != file.remoteFolder) {
            // Never into another folder: the copy waits for the next try.
            report_.message("Saved " + file.localName + "...failed (folder " + file.remoteFolder +
                                " not reachable). Buffering.",
                            PaneColor::Black);
            EditedFiles::noteFailure(file, date, nowMs());
            return EditUpload::Waiting;
        }
    }
    batch_.upload(joinCommandItems({local}), true, true);
    const bool ok = batch_.completedSources(1).front();
    if (folder_.path() != start)
        navigation().changeDir(start);
    if (!ok) {
        // A copy that still reads was refused by the server (its red lines say why).
        const bool locked = localFileDate(local) == "---";
        report_.message("Saved " + file.localName + "...failed (" +
                            (locked ? "local file locked" : "not taken by the server") +
                            "). Buffering.",
                        PaneColor::Black);
        EditedFiles::noteFailure(file, date, nowMs());
        return EditUpload::Waiting;
    }
    report_.message("Saved " + file.localName + "...OK", PaneColor::Black);
    file.date = date;
    file.failedDate.clear();
    file.failedTries = 0;
    file.retryAtMs = 0;
    return EditUpload::Uploaded;
}

void SessionEngine::closeEditedFile(std::size_t row) {
    auto& rows = edits().rows();
    const EditedFile f = rows[row];
    EditedFiles::removeCopy(f);
    report_.message("File closed: " + f.localName, PaneColor::Black);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void SessionEngine::pollEditedFiles(const std::string&) {
    debugTrace("pollEditedFiles");
    noticeHandOvers();
    auto& rows = edits().rows();
    for (std::size_t i = 0; i < rows.size();) {
        EditedFile& f = rows[i];
        const bool programEnded = f.exited && !f.handedOver;
        std::error_code ec;
        if (programEnded && !std::filesystem::exists(f.localPath(), ec)) {
            // Nothing left to upload: the program took the copy away, or the user deleted a
            // kept copy and so gave its changes up.
            closeEditedFile(i);
            continue;
        }
        const EditUpload result = uploadChanges(f);
        if (!programEnded) {
            ++i;
            continue;
        }
        if (result != EditUpload::Waiting) {
            closeEditedFile(i);
            continue;
        }
        if (!f.kept) {
            // The user's last save must not go with the copy: it stays where it is until an
            // upload goes through, and the user is told where that is.
            f.kept = true;
            report_.message(f.localName +
                                " was closed, but its last changes are not on the "
                                "server yet. The copy is kept at " +
                                f.localPath() +
                                " and uploaded when the server takes it; delete the copy to "
                                "give the changes up.",
                            PaneColor::Red);
        }
        ++i;
    }
    lastPollTick_ = nowMs();
    if (!edits_->anyProgramRunning()) {
        editPollActive = false;
        if (edits_->empty())
            edits_->removeSessionFolder();
    }
}

// After a login: changes that wait for the server are tried at the next look.
void SessionEngine::retryEditedFilesNow() {
    if (!edits_)
        return;
    for (EditedFile& f : edits_->rows())
        f.retryAtMs = 0;
}

// The session ends: every copy's last changes are uploaded, then the copies go, except those
// whose changes could not be uploaded: they stay on disk where the pane said they are.
void SessionEngine::finishEditing() {
    if (!edits_)
        return;
    retryEditedFilesNow();
    bool reachable = connected;
    bool allGone = true;
    for (EditedFile& f : edits_->rows()) {
        EditUpload result = EditUpload::Waiting;
        if (reachable) {
            try {
                result = uploadChanges(f);
            } catch (const std::exception& e) {
                debugTrace(std::string("Last upload of an edited file failed: ") + e.what());
                reachable = false;
            }
        } else if (localFileDate(f.localPath()) == f.date) {
            result = EditUpload::Unchanged;
        }
        std::error_code ec;
        if (result == EditUpload::Waiting && std::filesystem::exists(f.localPath(), ec)) {
            debugTrace("The last changes of " + f.remoteFolder + f.remoteName +
                       " are not on the server; the copy stays at " + f.localPath());
            allGone = false;
        } else {
            EditedFiles::removeCopy(f);
        }
    }
    edits_->rows().clear();
    if (allGone)
        edits_->removeSessionFolder();
    editPollActive = false;
}

} // namespace tandrel
