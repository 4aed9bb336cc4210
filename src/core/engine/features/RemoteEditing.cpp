// Remote files opened in a local program and the watch over their copies: every change to a
// copy goes back to the folder the file came from.

#include "core/engine/features/RemoteEditing.h"

#include "core/engine/EngineUtil.h"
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

EditedFiles& RemoteEditing::edits() {
    if (!list_)
        list_ = std::make_unique<EditedFiles>(sessionTempFolder());
    return *list_;
}

RemoteEditing::RemoteEditing(SessionParts& parts, std::atomic<bool>& pollActive)
    : s_(parts), pollActive_(pollActive) {}

RemoteEditing::~RemoteEditing() = default;

bool RemoteEditing::pollDue(std::int64_t now) const {
    return (pollActive_ || (list_ && !list_->empty())) && now > lastPollTick_ + pollIntervalMs_;
}

void RemoteEditing::started() {
    pollActive_ = false;
    readPollInterval();
}

// Files still open in their programs stay watched: their next save must not be lost.
void RemoteEditing::afterReconnect() {
    pollActive_ = list_ && list_->anyProgramRunning();
    readPollInterval();
}

void RemoteEditing::readPollInterval() {
    std::int64_t ms = kDefaultPollMs;
    try {
        ms = getEditModePollInterval();
    } catch (const std::exception&) {
    }
    pollIntervalMs_ = ms < kShortestPollMs ? kShortestPollMs : ms;
}

void RemoteEditing::open(const cmd::Edit& c) {
    if (!c.elsewhere) {
        openForEditing(c);
        return;
    }
    if (c.path.empty())
        return;
    const std::string start = s_.folder.path();
    const std::string folder = folderOf(c.path);
    if (folder != start)
        s_.navigation().changeDir(folder);
    openForEditing(c);
    if (s_.folder.path() != start)
        s_.navigation().changeDir(start);
}

void RemoteEditing::openForEditing(const cmd::Edit& c) {
    debugTrace("editFileOnServer: " + c.path);
    if (c.path.empty())
        return;
    const std::string remote = c.path;
    const std::string name = nameOf(remote);
    s_.report.message("Opening file " + remote, PaneColor::Black);

    EditedFiles& list = edits();
    const std::string folder = list.newCopyFolder();
    if (folder.empty()) {
        s_.report.message("Can't open file '" + remote +
                              "': no temporary folder could be made in " + list.sessionFolder(),
                          PaneColor::Red);
        return;
    }
    EditedFile file;
    file.localName = name;
    file.localFolder = folder;
    file.remoteName = name;
    file.remoteFolder = s_.folder.path();
    const std::string local = file.localPath();

    std::vector<std::string> argv;
    if (!c.opener.empty()) {
        const auto bar = c.opener.find('|');
        argv = programArguments(c.opener.substr(0, bar),
                                bar == std::string::npos ? "" : c.opener.substr(bar + 1), local);
    } else {
        // The desktop tells a file's type by its name: a placeholder of that name stands in
        // while the window looks the program up.
        std::ofstream(local) << "Tandrel temp file\n";
        if (auto answer = s_.report.ask(EditProgramQuestion{local, remote}))
            argv = std::move(*answer);
    }
    std::error_code ec;
    std::filesystem::remove(local, ec);
    if (argv.empty()) {
        s_.report.message("Can't open file '" + remote +
                              "'. File is not associate with any program/viewer. ",
                          PaneColor::Red);
        EditedFiles::removeCopy(file);
        return;
    }
    bool downloaded = false;
    try {
        downloaded = s_.batch.download({remote}, folder, true);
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
    pollActive_ = true;
    if (started.pid <= 0) {
        s_.report.message("Can't start " + argv.front() + ": " + started.error, PaneColor::Red);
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
void RemoteEditing::noticeHandOvers() {
    if (!list_)
        return;
    const std::int64_t now = nowMs();
    for (EditedFile& f : list_->rows()) {
        if (f.exited || !platform::childEnded(f.pid))
            continue;
        f.exited = true;
        f.handedOver = now - f.startedMs < EditedFiles::kHandOverMs;
        if (f.handedOver)
            debugTrace("Program " + std::to_string(f.pid) + " handed " + f.localName +
                       " on; watched until the session ends");
    }
}

EditUpload RemoteEditing::uploadChanges(EditedFile& file) {
    debugTrace("updateChangesInEditedFile");
    const std::string local = file.localPath();
    const std::string date = localFileDate(local);
    if (date == "---") {
        s_.report.message("Can't read from '" + local + "' File is locked.", PaneColor::Red);
        return EditUpload::Waiting;
    }
    if (date == file.date)
        return EditUpload::Unchanged;
    if (!s_.connected || !s_.ctx.fs.connected()) {
        // The user disconnected (or a reconnect failed): the change waits for the next login
        // instead of taking the lost-connection path and reconnecting on its own.
        if (date != file.failedDate)
            s_.report.message("Saved " + file.localName +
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
    const std::string start = s_.folder.path();
    if (file.remoteFolder != start) {
        s_.navigation().changeDir(file.remoteFolder);
        if (s_.folder.path() != file.remoteFolder) {
            // Never into another folder: the copy waits for the next try.
            s_.report.message("Saved " + file.localName + "...failed (folder " + file.remoteFolder +
                                  " not reachable). Buffering.",
                              PaneColor::Black);
            EditedFiles::noteFailure(file, date, nowMs());
            return EditUpload::Waiting;
        }
    }
    s_.batch.upload({local}, true, true);
    const bool ok = s_.batch.completedSources(1).front();
    if (s_.folder.path() != start)
        s_.navigation().changeDir(start);
    if (!ok) {
        // A copy that still reads was refused by the server (its red lines say why).
        const bool locked = localFileDate(local) == "---";
        s_.report.message("Saved " + file.localName + "...failed (" +
                              (locked ? "local file locked" : "not taken by the server") +
                              "). Buffering.",
                          PaneColor::Black);
        EditedFiles::noteFailure(file, date, nowMs());
        return EditUpload::Waiting;
    }
    s_.report.message("Saved " + file.localName + "...OK", PaneColor::Black);
    file.date = date;
    file.failedDate.clear();
    file.failedTries = 0;
    file.retryAtMs = 0;
    return EditUpload::Uploaded;
}

void RemoteEditing::closeEditedFile(std::size_t row) {
    auto& rows = edits().rows();
    const EditedFile f = rows[row];
    EditedFiles::removeCopy(f);
    s_.report.message("File closed: " + f.localName, PaneColor::Black);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void RemoteEditing::poll() {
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
            s_.report.message(f.localName +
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
    if (!list_->anyProgramRunning()) {
        pollActive_ = false;
        if (list_->empty())
            list_->removeSessionFolder();
    }
}

// After a login: changes that wait for the server are tried at the next look.
void RemoteEditing::retryNow() {
    if (!list_)
        return;
    for (EditedFile& f : list_->rows())
        f.retryAtMs = 0;
}

// The session ends: every copy's last changes are uploaded, then the copies go, except those
// whose changes could not be uploaded: they stay on disk where the pane said they are.
void RemoteEditing::finish() {
    if (!list_)
        return;
    retryNow();
    bool reachable = s_.connected;
    bool allGone = true;
    for (EditedFile& f : list_->rows()) {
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
    list_->rows().clear();
    if (allGone)
        list_->removeSessionFolder();
    pollActive_ = false;
}

} // namespace tandrel
