#include "core/engine/ops/SyncTransfer.h"

#include "core/engine/ops/SyncCompare.h"
#include "shared/HostInfo.h"
#include "shared/LocalFiles.h"
#include "shared/Trace.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel {

namespace {

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

void setLocalTime(const std::string& path, std::int64_t seconds) {
    timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        debugTrace("Cannot set the time of " + path);
}

bool passiveMode(OpContext& ctx) {
    return ctx.host.get().passive == 1;
}

// The reasons the wizard shows, read from what the single-file operation reported.
std::string connectionFailure(const SilentReporter& silent, const char* socketText) {
    const auto lines = silent.lines();
    const auto errors = silent.errors();
    if (anyContains(lines, "PORT command failed") || anyContains(errors, "PORT command failed"))
        return "PORT command failed.";
    if (anyContains(lines, "imed out") || anyContains(errors, "imed out"))
        return "Timeout!";
    return socketText;
}

TransferProgressFn watching(const TransferProgressFn& progress, const SyncStopped& stopped) {
    return [&progress, &stopped](std::uint64_t done) {
        if (stopped && stopped())
            return false;
        return !progress || progress(done);
    };
}

// One STOR of a local file under `remoteName` in the server's folder, with the short reason
// the wizard shows when it did not go over.
struct Stored {
    FileTransferResult moved;
    bool refused = false; // the server would not take it under that name
    std::string text;
};

Stored store(OpContext& ctx, const std::string& local, const std::string& remoteName,
             const TransferProgressFn& progress, const SyncStopped& stopped) {
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);
    Stored s;
    s.moved = quiet.fs.upload(quiet, local, remoteName, false, 0, watching(progress, stopped));
    if (s.moved.ok)
        return s;
    const auto errors = silent.errors();
    s.refused = anyContains(errors, "Access denied");
    if (stopped && stopped())
        s.text = "Aborted.";
    else if (s.refused)
        s.text = "File locked.";
    else if (anyContains(errors, "Cannot find"))
        s.text = passiveMode(ctx) ? "Locked file." : "Locked File.";
    else
        s.text =
            connectionFailure(silent, passiveMode(ctx) ? "Socket exception." : "Socket error.");
    return s;
}

} // namespace

std::string syncPartName(const std::string& name) {
    return "." + name + kSyncPartSuffix;
}

bool isSyncPartName(const std::string& name) {
    const std::string suffix = kSyncPartSuffix;
    return name.size() > suffix.size() + 1 && name.front() == '.' &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::int64_t> remoteModified(OpContext& ctx, const std::string& path) {
    return ctx.fs.facts(ctx, path, kFactModified).modified;
}

SyncFileResult syncDownload(OpContext& ctx, const SyncFileJob& job,
                            const TransferProgressFn& progress, const SyncStopped& stopped) {
    SyncFileResult result;
    createFolderPath(job.localFolder);
    const std::string target = job.localFolder + job.name;
    const std::string part = job.localFolder + syncPartName(job.name);
    // The new copy replaces the old one by a rename in its folder.
    if (::access(job.localFolder.c_str(), W_OK) != 0) {
        result.text = ::access(target.c_str(), F_OK) == 0 ? "Locked File." : "No permission.";
        return result;
    }
    ::unlink(part.c_str()); // left by a run that ended abruptly
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);
    const FileTransferResult moved = quiet.fs.download(quiet, job.remoteFolder + job.name, part,
                                                       false, watching(progress, stopped));
    if (!moved.ok) {
        ::unlink(part.c_str());
        const auto errors = silent.errors();
        if (stopped && stopped())
            result.text = "Aborted.";
        else if (anyContains(errors, "Cannot read from file") ||
                 anyContains(errors, "Cannot create file"))
            result.text = "No permission.";
        else if (anyContains(errors, "Disk full"))
            result.text = passiveMode(ctx) ? "Disc full." : "Disk full.";
        else
            result.text = connectionFailure(silent, "Socket error.");
        return result;
    }
    const auto seconds = ctx.fs.offers(FsFeature::ModifiedTime)
                             ? remoteModified(quiet, job.remoteFolder + job.name)
                             : job.listedSeconds;
    if (seconds)
        setLocalTime(part, *seconds);
    if (::rename(part.c_str(), target.c_str()) != 0) {
        ::unlink(part.c_str());
        result.text = "Locked File.";
        return result;
    }
    result.ok = true;
    return result;
}

SyncFileResult syncUpload(OpContext& ctx, const SyncFileJob& job,
                          const TransferProgressFn& progress, const SyncStopped& stopped) {
    SyncFileResult result;
    const std::string local = job.localFolder + job.name;
    const std::string part = syncPartName(job.name);
    struct stat st {};
    if (::lstat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(local.c_str(), R_OK) != 0) {
        result.text = passiveMode(ctx) ? "Locked file." : "Locked File.";
        return result;
    }
    SilentReporter silent;
    OpContext quiet = ctx.with(silent);
    Stored up = store(ctx, local, part, progress, stopped);
    bool again = false;
    if (!up.moved.ok) {
        quiet.fs.deleteFile(quiet, part);
        // A server may refuse the temporary name itself (names starting with a dot).
        again = up.refused && !(stopped && stopped());
        if (!again) {
            result.text = up.text;
            return result;
        }
    } else if (!quiet.fs.rename(quiet, part, job.name).ok) {
        // Many servers never let a rename replace a file: the copy goes once more, under its
        // own name.
        quiet.fs.deleteFile(quiet, part);
        again = true;
    }
    if (again) {
        debugTrace("Synchronisation stores " + job.name + " under its own name");
        ctx.cancel.reset();
        up = store(ctx, local, job.name, progress, stopped);
        if (!up.moved.ok) {
            result.text = up.text;
            return result;
        }
    }
    // The server stamps the upload with its own clock; it gets the local file's time when it
    // lets us. The local file is the user's: an upload never changes it, not even its time.
    if (ctx.fs.offers(FsFeature::SetModifiedTime))
        quiet.fs.setModifiedTime(quiet, job.name, st.st_mtim.tv_sec);
    result.ok = true;
    return result;
}

} // namespace tandrel
