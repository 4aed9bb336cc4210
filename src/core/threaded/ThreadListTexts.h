#pragma once
// What the "Transferring..." window shows, worked out from one snapshot of the transfer pool:
// the labels, the bar and the rows. Plain functions, so the rules are tested without a window.

#include "core/engine/threaded/ThreadJob.h"
#include "shared/Formatting.h"

#include <string>
#include <vector>

namespace tandrel {

struct ThreadListRow {
    enum Image : int { UploadImage = 0, DownloadImage = 1, QueuedImage = 2 };
    std::string fileName, progress, speed, status;
    int image = QueuedImage;
};

struct ThreadFormTexts {
    std::string server, speed, threads, transferred, remaining, timeLeft;
    int percent = 0;
    std::vector<ThreadListRow> rows; // the connected workers first, then the queued files
};

// The bottom line once every file of the batch has arrived.
inline constexpr const char* kBatchDone = "All files transferred.";

ThreadFormTexts threadFormTexts(const ThreadSnapshot& s, const std::string& host, Tick now);

// The files that a selection of list rows names, for cancelling them.
CancelSelection selectionOf(const ThreadSnapshot& s, const std::vector<int>& rows);

} // namespace tandrel
