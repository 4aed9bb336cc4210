// What downloads and uploads share: questions about existing targets, progress, the log.

#include "core/engine/TransferBatch.h"

#include "core/engine/EngineUtil.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Trace.h"

#include <chrono>
#include <filesystem>
#include <sys/statvfs.h>
#include <thread>

namespace fs = std::filesystem;

namespace tandrel {

bool unsafeLocalName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
           name.find('\0') != std::string::npos;
}

void TransferBatch::readAutoresume() {
    try {
        platform::Registry reg;
        if (reg.valueExists(kRootKey, "autoresume")) {
            auto v = reg.readValue(kRootKey, "autoresume");
            autoResume_ = v && v->type == platform::ValueType::Int && v->number == 1;
            offerAutoResume_ = false;
        } else {
            autoResume_ = false;
            offerAutoResume_ = true;
        }
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("autoresume: ") + e.what());
    }
}

void TransferBatch::offerAutoresume() {
    const std::optional<AutoresumeChoice> choice = ctx_.report.ask(AutoresumeQuestion{});
    if (!choice || *choice == AutoresumeChoice::No)
        return;
    offerAutoResume_ = false;
    autoResume_ = *choice == AutoresumeChoice::Yes;
    try {
        platform::Registry().writeInt(kRootKey, "autoresume", autoResume_ ? 1 : 0);
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("autoresume: ") + e.what());
    }
}

void TransferBatch::begin(bool upload, bool visible) {
    upload_ = upload;
    queue_.cleanQueue();
    counter_ = 0;
    failed_ = 0;
    yesToAll_ = noToAll_ = false;
    serverFolder_ = folder_.path();
    madeFolders_.clear();
    listedFolder_.clear();
    listed_.reset();
    uploadedHere_.clear();
    if (visible)
        ctx_.report.post(ev::TransferWindow{true});
}

void TransferBatch::logRow(const char* status, const QueueRow& row) const {
    const std::string remote = row.remoteFolder + row.remoteName;
    const std::string local = row.localFolder + row.name;
    const std::string& from = upload_ ? local : remote;
    const std::string& to = upload_ ? remote : local;
    debugTrace({}, "[0]: " + Trace::timestamp() + "\t" + (upload_ ? " UPLOAD " : " DOWNLOAD ") +
                       "\t" + status + "\t" + from + "\t" + to);
}

void TransferBatch::fileFailed(const QueueRow& row, const FileTransferResult& result,
                               const char* what) {
    ++failed_;
    // The skipped name was reported where it was refused.
    if (!result.skipped) {
        const std::string path =
            upload_ ? row.localFolder + row.name : row.remoteFolder + row.remoteName;
        ctx_.report.message(std::string(what) + " of '" + path + "' failed: " + result.failure +
                                ". What arrived is kept for a later resume.",
                            PaneColor::Red);
    }
    logRow(result.skipped ? "Skipped." : "Failed.", row);
}

// What to do with an existing target: "Yes", "No", "Resume" (the "to all" answers set their
// flags and come back as "Yes" or "No").
std::string TransferBatch::askOverwrite(const ToverWriteQuestion& q) {
    ctx_.report.post(ev::PlaySound{5});
    // No answer at all (the window went away) skips the file: nothing is overwritten unasked.
    const std::string w = ctx_.report.ask(q).value_or("No");
    if (w == "Yes to All") {
        yesToAll_ = true;
        return "Yes";
    }
    if (w == "No to All") {
        noToAll_ = true;
        return "No";
    }
    if (w == "Resume") {
        if (offerAutoResume_)
            offerAutoresume();
        return "Resume";
    }
    return w == "Yes" ? "Yes" : "No";
}

void TransferBatch::postProgress(bool statusOnly) {
    ctx_.report.post(ev::TransferProgress{progress_.facts(), statusOnly});
}

void TransferBatch::startFile(const QueueRow& row, std::int64_t offset) {
    const std::string remote = row.remoteFolder + row.remoteName;
    const std::string local = row.localFolder + row.name;
    progress_.startFile(upload_ ? local : remote, upload_ ? remote : local, row.size, offset);
}

// Progress of the current file, for every block; false stops it (Cancel).
bool TransferBatch::onWork(std::uint64_t bytesDone) {
    if (ctx_.cancel.requested()) {
        debugTrace("onWork: Cancel detected!");
        return false;
    }
    const std::int64_t now = nowMs();
    std::int32_t newTop = 0;
    if (progress_.onWork(bytesDone, doneBefore_, filesLeft_, now, ctx_.host.get().topSpeed,
                         &newTop)) {
        ctx_.host.update([&](ThostInfo& h) { h.topSpeed = newTop; });
        // Remembered at once, written at most once a second: a rising speed would otherwise
        // write the settings for every block.
        if (now - lastTopSave_ >= 1000) {
            saveHostRecord(ctx_.host);
            lastTopSave_ = now;
        }
    }
    // The window is told ten times a second at most; at loopback speeds a message per block
    // would only fill its queue.
    if (bytesDone == 0 || now - lastProgressPost_ >= 100) {
        postProgress(false);
        lastProgressPost_ = now;
    }
    return true;
}

bool TransferBatch::checkDiskSpace() {
    if (queue_.getQueueCount() == 0)
        return true;
    // The file system of the target folder: the nearest folder of it that exists.
    fs::path p = queue_.row(0).localFolder;
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec) && p.has_parent_path() && p != p.parent_path())
        p = p.parent_path();
    struct statvfs vfs {};
    if (::statvfs(p.c_str(), &vfs) != 0)
        return true;
    const auto freeBytes =
        static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    const std::int64_t needed = queue_.getTotalQueueSize();
    debugTrace("getTotalQueueSize: " + std::to_string(needed));
    if (freeBytes >= needed)
        return true;
    return ctx_.report.ask(DiskSpaceQuestion{freeBytes, needed}).value_or(false);
}

void TransferBatch::endTransferWindow(int sound) {
    ctx_.report.post(ev::TransferWindow{false});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx_.report.post(ev::PlaySound{sound});
}

// Moves the server without telling anyone; the session's folder is restored by the caller.
void TransferBatch::goTo(OpContext& quiet, const std::string& path) {
    if (path == serverFolder_)
        return;
    if (quiet.fs.changeFolder(quiet, path))
        serverFolder_ = path;
    else
        serverFolder_.clear(); // unknown: the next move must not be skipped
}

} // namespace tandrel
