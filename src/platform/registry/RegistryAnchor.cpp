#include "platform/registry/RegistryAnchor.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

RegistryAnchor::RegistryAnchor(std::string file) : file_(std::move(file)) {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0)
        return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A connection takes its shared lock on the store with its first read, and only that lock
    // keeps the others from folding the log back when they close.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

RegistryAnchor::~RegistryAnchor() {
    if (!db_)
        return;
    struct stat st {};
    const bool same =
        ::stat(file_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
    if (!same)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db_);
}

} // namespace platform
