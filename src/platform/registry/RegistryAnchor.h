#pragma once
// One extra connection to the settings store, held for the life of a process that writes
// settings often (the session program).
//
// Every accessor opens and closes its own connection. When the last connection to a store in
// WAL mode closes, SQLite copies the log back into the store and syncs both files, two to four
// fdatasync() calls that cost tens of milliseconds per write on a busy disk; a session's start
// paid that several times before its first connect. While this connection holds the store
// open, the others close without that work; the log is folded back by SQLite's own
// auto-checkpoint as it grows, and by this connection when the process ends.
//
// A store that was removed or replaced meanwhile is not touched at the end: the log path then
// belongs to another store.

#include <string>
#include <sys/types.h>

struct sqlite3;

namespace platform {

class RegistryAnchor {
public:
    // Does nothing when the store does not exist yet (nothing to keep open).
    explicit RegistryAnchor(std::string file);
    ~RegistryAnchor();
    RegistryAnchor(const RegistryAnchor&) = delete;
    RegistryAnchor& operator=(const RegistryAnchor&) = delete;

    bool holding() const { return db_ != nullptr; }

private:
    std::string file_;
    sqlite3* db_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace platform
