#pragma once
// One transfer command of the session ("VDOW", "VUPL", "HUPL", "CUTP"): the queue of files and
// folders, the expansion of folders, the questions about existing targets with their "to all"
// answers, progress, the transfer log and the summary lines. Each file goes over with the
// single-file operations; the batch only decides what, where and whether.

#include "core/engine/HiddenItems.h"
#include "core/engine/OpContext.h"
#include "core/engine/SessionFolder.h"
#include "core/engine/TransferProgress.h"
#include "core/engine/TransferQueue.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tandrel {

class TransferBatch {
public:
    TransferBatch(OpContext& ctx, SessionFolder& folder) : ctx_(ctx), folder_(folder) {}

    // What the session learnt at login and from the window.
    void setResumeSupported(bool supported) { resumeSupported_ = supported; }
    void setHidden(HiddenItems hidden) { hidden_ = std::move(hidden); }
    // The `autoresume` setting: absent means "ask once".
    void readAutoresume();

    // Remote paths into a local folder. False when the command ended early or was cancelled.
    bool download(const std::vector<std::string>& paths, const std::string& target, bool visible);
    // Local paths into the session's current folder.
    void upload(const std::vector<std::string>& paths, bool visible, bool replaceAll);
    // An upload, then the local sources that went over completely are deleted.
    void cutPaste(const std::vector<std::string>& paths);
    // After an upload of `items` sources: whether everything of each went over (no file
    // skipped, failed or cancelled, and its empty folders made).
    std::vector<bool> completedSources(std::size_t items) const;

private:
    // Per command.
    void begin(bool upload, bool visible);
    void logRow(const char* status, const QueueRow& row) const;
    std::string askOverwrite(const ToverWriteQuestion& q);
    void offerAutoresume();
    void postProgress(bool statusOnly);
    bool onWork(std::uint64_t bytesDone);
    void startFile(const QueueRow& row, std::int64_t offset);
    bool checkDiskSpace();
    void endTransferWindow(int sound);
    // A file that was started and did not go over (or was skipped for its name): a red line
    // naming it and why, "Failed." in the transfer log, and a count for the summary.
    void fileFailed(const QueueRow& row, const FileTransferResult& result, const char* what);
    void goTo(OpContext& quiet, const std::string& path);

    // Downloads.
    bool queueRemoteItems(OpContext& quiet, const std::vector<std::string>& paths,
                          std::string target, const std::string& start);
    void expandRemoteQueue(OpContext& quiet);
    void dropHiddenRows();
    void downloadCut(const QueueRow& row, bool resume, const struct stat* before);
    // Uploads.
    void queueLocalItems(const std::vector<std::string>& paths, const std::string& start);
    void expandLocalQueue();
    bool ensureRemoteFolder(const std::string& path);
    bool uploadRow(OpContext& quiet, int index);

    OpContext& ctx_;
    SessionFolder& folder_;
    bool resumeSupported_ = false;
    HiddenItems hidden_;
    bool autoResume_ = false;
    bool offerAutoResume_ = true;
    std::int64_t lastTopSave_ = 0;

    bool upload_ = false;
    TransferQueue queue_;
    ProgressTracker progress_;
    bool yesToAll_ = false;
    bool noToAll_ = false;
    int counter_ = 0;
    int failed_ = 0;
    std::int64_t doneBefore_ = 0;
    int filesLeft_ = 0;
    std::int64_t lastProgressPost_ = 0;
    // Where the server is now; the session's own folder stays where the command began.
    std::string serverFolder_;
    // Uploads: folders known to exist, and the listing of the folder files go into.
    std::set<std::string> madeFolders_;
    std::string listedFolder_;
    std::shared_ptr<const Listing> listed_;
    std::map<std::string, std::int64_t> uploadedHere_; // names stored there by this command
    bool emptyFoldersMade_ = false;
};

// A name a server sent us must never lead outside the folder it is written into.
bool unsafeLocalName(const std::string& name);

} // namespace tandrel
