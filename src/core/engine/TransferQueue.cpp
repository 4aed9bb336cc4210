/*
 * TransferQueue holds a command's rows in insertion order, each with a done flag. Callers take the
 * first row that is not done, transfer it and mark it. The size sums, the count of rows left and
 * the list of empty folders are all worked out from the flags and folder strings on each call.
 */
#include "core/engine/TransferQueue.h"

#include "core/engine/EngineUtil.h"

#include "shared/Trace.h"

namespace tandrel {

void TransferQueue::intoQueue(QueueRow row) {
    debugTrace("intoQueue: " + row.remoteFolder + row.remoteName);
    // The trailing slash lets folder plus name form a path and makes the prefix test in
    // emptyFolders exact; an empty folder becomes "/".
    if (row.remoteFolder.empty() || row.remoteFolder.back() != '/')
        row.remoteFolder += '/';
    if (row.localFolder.empty() || row.localFolder.back() != '/')
        row.localFolder += '/';
    row.done = false;
    rows_.push_back(std::move(row));
}

// Callers loop until -1, so every row they take must be marked, or the same index comes back
// again.
int TransferQueue::getFileFromQueue() const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].done)
            return static_cast<int>(i);
    return -1;
}

void TransferQueue::mark(int index) {
    debugTrace("mark: " + std::to_string(index));
    row(index).done = true;
}

int TransferQueue::getQueueLeftCount() const {
    int left = 0;
    for (const auto& r : rows_)
        left += r.done ? 0 : 1;
    return left;
}

std::int64_t TransferQueue::getTotalQueueSize() const {
    std::int64_t total = 0;
    for (const auto& r : rows_)
        total = saturatingAdd(total, r.size);
    return total;
}

// Sizes of marked rows only; the progress tracker adds the current file's bytes to this.
std::int64_t TransferQueue::totalQueueDone() const {
    std::int64_t total = 0;
    for (const auto& r : rows_)
        if (r.done)
            total = saturatingAdd(total, r.size);
    return total;
}

std::vector<std::pair<std::string, std::string>> TransferQueue::emptyFolders() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QueueRow& f = rows_[i];
        if (!f.isFolder)
            continue;
        const std::string local = f.localFolder + f.name + "/";
        bool holdsSomething = false;
        for (std::size_t j = 0; j < rows_.size() && !holdsSomething; ++j)
            holdsSomething = j != i && rows_[j].localFolder.compare(0, local.size(), local) == 0;
        if (!holdsSomething)
            out.emplace_back(local, f.remoteFolder + f.remoteName + "/");
    }
    return out;
}

} // namespace tandrel
