#include "core/threaded/ThreadListTexts.h"

namespace tandrel {

namespace {

// Local paths may come with either separator.
std::string fileNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string filesText(std::int64_t n) {
    return " (" + std::to_string(n) + " files)";
}

} // namespace

ThreadFormTexts threadFormTexts(const ThreadSnapshot& s, const std::string& host, Tick now) {
    ThreadFormTexts t;
    t.server = host;
    t.threads = std::to_string(s.workers.size());
    std::int64_t done = s.completedBytes;
    std::int64_t total = s.completedBytes;
    std::int64_t speed = 0;
    std::int64_t moving = 0; // workers with a file in hand; an idle one has nothing left
    for (const auto& w : s.workers) {
        if (w.jobId != 0)
            ++moving;
        done += w.bytesDone;
        total += w.size;
        speed += w.speed;
        ThreadListRow row;
        row.fileName = fileNameOf(w.source);
        row.progress = std::to_string(w.percent) + "%";
        row.speed = w.speed > 0 ? formatSpeed(static_cast<double>(w.speed)) : std::string();
        row.status = w.status;
        row.image = w.direction == ThreadJob::Upload ? ThreadListRow::UploadImage
                                                     : ThreadListRow::DownloadImage;
        t.rows.push_back(std::move(row));
    }
    for (const auto& q : s.queued) {
        total += q.size;
        t.rows.push_back({fileNameOf(q.source), "", "N/A", "Queued", ThreadListRow::QueuedImage});
    }
    t.transferred = formatSize(done) + filesText(s.completedFiles);
    // Nothing else tells the user that a file did not arrive: the worker's status has moved on
    // to its next file by the time anybody looks.
    if (s.failedFiles > 0)
        t.transferred.insert(t.transferred.size() - 1,
                             ", " + std::to_string(s.failedFiles) + " did not complete");
    t.remaining =
        formatSize(total - done) + filesText(static_cast<std::int64_t>(s.queued.size()) + moving);
    t.speed = formatSpeed(static_cast<double>(speed));
    t.percent = total > 0 ? static_cast<int>((done * 100 + total / 2) / total) : 0;
    // Idle workers stay connected for a while in case more files come; the window stays up
    // with them, and must not look as if it were still waiting for something.
    if (!s.batchDone)
        t.timeLeft = formatTimeLeft(done, total, s.batchStartTick, now);
    else if (s.failedFiles == 0)
        t.timeLeft = kBatchDone;
    else
        t.timeLeft = "Finished: " + std::to_string(s.failedFiles) + " of " +
                     std::to_string(s.completedFiles) + " files did not complete.";
    return t;
}

CancelSelection selectionOf(const ThreadSnapshot& s, const std::vector<int>& rows) {
    CancelSelection c;
    const int workers = static_cast<int>(s.workers.size());
    for (int r : rows) {
        if (r < 0)
            continue;
        if (r < workers)
            c.running.push_back(s.workers[static_cast<std::size_t>(r)].jobId);
        else if (r - workers < static_cast<int>(s.queued.size()))
            c.queued.push_back(s.queued[static_cast<std::size_t>(r - workers)].id);
    }
    return c;
}

} // namespace tandrel
