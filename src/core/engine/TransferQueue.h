#pragma once
// The rows of one transfer command: the files and folders named in it, and, once the folders
// are expanded, everything below them. Files are transferred in row order.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

struct QueueRow {
    std::string name;       // the name used locally
    std::string remoteName; // the name on the server
    std::int64_t size = 0;  // bytes; 0 for folders
    bool done = false;      // transferred, skipped, or a folder already expanded
    bool isFolder = false;
    std::string remoteFolder; // ends in "/"
    std::string localFolder;  // ends in "/"
    std::string date;         // the listing's date text, or the local file's time
    int sourceIndex = -1;     // uploads: which item of the command this row came from
    bool transferred = false; // the file really went over (not skipped, not failed)
};

class TransferQueue {
public:
    void intoQueue(QueueRow row);
    void cleanQueue() { rows_.clear(); }
    // First row not done, or -1.
    int getFileFromQueue() const;
    void mark(int index);
    int getQueueCount() const { return static_cast<int>(rows_.size()); }
    int getQueueLeftCount() const;
    std::int64_t getTotalQueueSize() const;
    std::int64_t totalQueueDone() const;
    QueueRow& row(int index) { return rows_.at(static_cast<size_t>(index)); }
    const QueueRow& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    void removeAt(int index) { rows_.erase(rows_.begin() + index); }
    std::vector<QueueRow>& rows() { return rows_; }
    // Folder rows that no other row lies in, as {local path, remote path}, both ending in
    // "/": they would not appear on the other side by themselves, and a copy of a tree should
    // keep its empty folders.
    std::vector<std::pair<std::string, std::string>> emptyFolders() const;

private:
    std::vector<QueueRow> rows_;
};

} // namespace tandrel
