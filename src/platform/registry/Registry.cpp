/*
 * Keeps the settings tree in two SQLite tables: keys is a tree linked by parent ids with row 1 as
 * its top, and vals holds typed values per key. Each public call wraps its work in a Tx, findKey
 * and ensureKey walk a path one component at a time from the top, and Stmt binds and steps
 * statements that prepare caches per connection. Tx and begin/commit/rollback share txDepth_, so
 * only the outermost level sends BEGIN, COMMIT or ROLLBACK. Every store error goes through fail
 * and throwFailure, which raise RegistryError or RegistryLocked.
 */
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The invisible top of the tree (the user's whole branch); it always exists.
constexpr std::int64_t kTopKey = 1;

// Names are unique per parent and per key without regard to case, because UNIQUE uses each
// column's NOCASE collation. The top row has parent 0, and INSERT OR IGNORE makes a rerun
// harmless. vals.seq only grows, so values() can list entries in the order they were first
// written.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id     INTEGER PRIMARY KEY,
    parent INTEGER NOT NULL,
    name   TEXT NOT NULL COLLATE NOCASE,
    UNIQUE (parent, name)
);
CREATE TABLE IF NOT EXISTS vals (
    seq    INTEGER PRIMARY KEY AUTOINCREMENT,
    key    INTEGER NOT NULL,
    name   TEXT NOT NULL COLLATE NOCASE,
    type   INTEGER NOT NULL,
    sval   TEXT,
    ival   INTEGER,
    UNIQUE (key, name)
);
INSERT OR IGNORE INTO keys (id, parent, name) VALUES (1, 0, '');
)sql";

// Rebuilds a path with a leading backslash: {"a","b"} gives "\a\b", and no parts gives "\".
std::string joinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts)
        out += "\\" + p;
    return out.empty() ? "\\" : out;
}

// Creates the file owner-only before SQLite opens it; SQLite gives its -wal and -shm
// companions the same mode.
void createOwnerOnly(const std::string& file) {
    fs::path path(file);
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            throw RegistryError("Cannot create the folder of the settings file " + file + ": " +
                                ec.message());
    }
    // O_EXCL leaves an existing file and its mode untouched, and EEXIST is accepted. The
    // descriptor is closed at once because SQLite opens the file itself.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        throw RegistryError("Cannot create the settings file " + file + ": " +
                            std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

// The process-wide set that openOnlyIfExists fills. Lookups compare exact strings, so another
// spelling of the same path does not match.
std::mutex existingOnlyLock;
std::set<std::string> existingOnlyFiles;

bool mustExist(const std::string& file) {
    std::lock_guard guard(existingOnlyLock);
    return existingOnlyFiles.count(file) > 0;
}

} // namespace

MissingValue::MissingValue(const std::string& key, const std::string& name)
    : RegistryError("The setting " + key + "\\" + name + " does not exist") {}

// Binds and steps one cached statement; resets it when done so the cache can reuse it.
class Registry::Stmt {
public:
    // The statement comes from the connection's cache, so it is shared by every Stmt built with
    // the same SQL pointer.
    Stmt(Registry& reg, const char* sql) : reg_(reg), st_(reg.prepare(sql)) {}
    ~Stmt() {
        // Resetting ends the statement's read, and clearing the bindings makes a later use that
        // binds only some parameters see NULL in the rest rather than the previous call's values.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Stmt& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, because the string_view may not outlive the
        // statement.
        check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        reg_.fail(sqlite3_errmsg(reg_.db_));
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        // A NULL column reads as "". The length comes from column_bytes, so embedded NUL bytes are
        // kept.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : "";
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            reg_.fail(sqlite3_errmsg(reg_.db_));
    }
    Registry& reg_;
    sqlite3_stmt* st_;
};

// One call's transaction. Writers take the write lock up front (BEGIN IMMEDIATE) so two
// processes never deadlock upgrading a read lock; nested use joins the outer transaction.
class Registry::Tx {
public:
    Tx(Registry& reg, bool write) : reg_(reg) {
        // Only the outermost Tx begins. A write Tx nested in a read one inherits the outer
        // deferred BEGIN.
        if (reg_.txDepth_++ == 0)
            reg_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Tx() {
        if (!done_)
            rollback();
    }
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    void commit() {
        done_ = true;
        // Only the level that returns the depth to 0 commits. Inner commits just leave the outer
        // transaction running.
        if (--reg_.txDepth_ == 0)
            reg_.exec("COMMIT");
    }

private:
    void rollback() {
        done_ = true;
        if (--reg_.txDepth_ == 0)
            sqlite3_exec(reg_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Registry& reg_;
    bool done_ = false;
};

std::string Registry::defaultPath() {
    if (const char* env = std::getenv("TANDREL_REGISTRY"); env && *env)
        return env;
    std::string config;
    // Falls back to $HOME/.config, then to /tmp when neither variable is set or both are empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        config = "/tmp";
    return config + "/Vorsen/Tandrel/1.2/registry.sqlite";
}

void Registry::openOnlyIfExists(const std::string& file) {
    std::lock_guard guard(existingOnlyLock);
    existingOnlyFiles.insert(file);
}

namespace {

// The message of a failed store call: the file and, in words, what is wrong with it, then
// the database's own text.
[[noreturn]] void throwFailure(const std::string& file, int code, const std::string& detail) {
    const char* cause = "can't be used";
    // The mask keeps SQLite's primary result code, so an extended code such as SQLITE_IOERR_WRITE
    // is classified as SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = "is locked by another program";
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        cause = "is damaged or is not a settings file";
        break;
    case SQLITE_READONLY:
        cause = "is read-only";
        break;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        cause = "can't be opened";
        break;
    case SQLITE_FULL:
        cause = "can't be written: the disk is full";
        break;
    case SQLITE_IOERR:
        cause = "can't be read or written";
        break;
    default:
        break;
    }
    const std::string text = "The settings file " + file + " " + cause + " (" + detail + ").";
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        throw RegistryLocked(text);
    throw RegistryError(text);
}

} // namespace

Registry::Registry(std::string file, Open open) : file_(std::move(file)) {
    // No SQLITE_OPEN_CREATE flag is passed below, so even on the create path only createOwnerOnly
    // makes the file.
    if (open == Open::ExistingOnly || mustExist(file_)) {
        // SQLite is not asked to create the file either, so a store removed after this look
        // fails the open below instead of coming back empty.
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0)
            throw RegistryError("The settings file " + file_ + " does not exist");
    } else {
        createOwnerOnly(file_);
    }
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, and its message is read before the
        // handle is closed.
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
        sqlite3_close(db_);
        db_ = nullptr;
        throwFailure(file_, code, msg);
    }
    try {
        // The timeout is in milliseconds: a locked store is retried for up to 5 s before
        // SQLITE_BUSY surfaces as RegistryLocked.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA synchronous=NORMAL");
        // A value that is replaced or deleted (a password moved to the keyring, a hand-over
        // consumed) must not live on in the file's free space.
        exec("PRAGMA secure_delete=ON");
        // A file that is not a store fails here ("file is not a database"), and is left as is.
        // Every accessor opens the store, so the common case (a store that is ready) must not
        // take the write lock: the schema and the journal mode are only set up once.
        bool ready = false;
        {
            Stmt st(*this, "SELECT count(*) FROM sqlite_master WHERE name IN ('keys', 'vals')");
            ready = st.step() && st.integer(0) == 2;
        }
        if (!ready) {
            // This runs outside the transaction because SQLite does not change the journal mode
            // inside one.
            exec("PRAGMA journal_mode=WAL");
            Tx tx(*this, true);
            exec(kSchema);
            tx.commit();
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the statements cached so far
        // and the handle are released here.
        for (auto& [sql, st] : cache_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Registry::~Registry() {
    for (auto& [sql, st] : cache_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

void Registry::dropOldPageImages() {
    // Busy (another process reads) leaves the log as it is; the next call tries again.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Registry::fail(const std::string& what) {
    // The current error code of the connection picks the message and the exception type;
    // SQLITE_ERROR is used when there is no handle.
    throwFailure(file_, db_ ? sqlite3_errcode(db_) : SQLITE_ERROR, what);
}

void Registry::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        fail(msg);
    }
}

sqlite3_stmt* Registry::prepare(const char* sql) {
    // The cache is keyed by the pointer, not the text, so callers pass string literals. Identical
    // text at another address gets its own prepared statement.
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db_));
    cache_.emplace(sql, st);
    return st;
}

void Registry::begin() {
    // These serve transaction(). A Tx inside the body sees txDepth_ above 0 and joins, and this
    // level always takes the write lock.
    if (txDepth_++ == 0)
        exec("BEGIN IMMEDIATE");
}

void Registry::commit() {
    if (--txDepth_ == 0)
        exec("COMMIT");
}

void Registry::rollback() {
    if (--txDepth_ == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<std::string> Registry::splitPath(std::string_view key) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty components are skipped, so leading, trailing and doubled backslashes vanish: "\a\b\"
    // gives a at 1–2 and b at 3–4, then ends with start 6 past size 5. An empty string gives no
    // parts.
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > start)
            parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<std::int64_t> Registry::findKey(std::string_view key) {
    // An empty path resolves to the top key. Each component is matched without regard to case
    // under the column's collation.
    std::int64_t id = kTopKey;
    for (const auto& part : splitPath(key)) {
        Stmt st(*this, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
        st.bind(1, id).bind(2, part);
        if (!st.step())
            return std::nullopt;
        id = st.integer(0);
    }
    return id;
}

std::int64_t Registry::ensureKey(std::string_view key) {
    // Must run inside a write transaction. Existing components are reused, and each missing one is
    // inserted under the last id found, with last_insert_rowid giving the parent for the next one.
    std::int64_t id = kTopKey;
    for (const auto& part : splitPath(key)) {
        {
            Stmt st(*this, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
            st.bind(1, id).bind(2, part);
            if (st.step()) {
                id = st.integer(0);
                continue;
            }
        }
        Stmt ins(*this, "INSERT INTO keys (parent, name) VALUES (?1, ?2)");
        ins.bind(1, id).bind(2, part);
        ins.step();
        id = sqlite3_last_insert_rowid(db_);
    }
    return id;
}

bool Registry::keyExists(std::string_view key) {
    // A read transaction, so every lookup in the key walk sees one snapshot of the store.
    Tx tx(*this, false);
    bool found = findKey(key).has_value();
    tx.commit();
    return found;
}

void Registry::createKey(std::string_view key) {
    Tx tx(*this, true);
    ensureKey(key);
    tx.commit();
}

std::optional<RegValue> Registry::readValue(std::string_view key, std::string_view name) {
    Tx tx(*this, false);
    std::optional<RegValue> out;
    if (auto id = findKey(key)) {
        Stmt st(*this, "SELECT name, type, sval, ival FROM vals WHERE key = ?1 AND name = ?2");
        st.bind(1, *id).bind(2, name);
        if (st.step()) {
            RegValue v;
            v.name = st.text(0);
            // Type 0 is text. Anything else is read as an integer and narrowed to 32 bits.
            v.type = st.integer(1) == 0 ? ValueType::String : ValueType::Int;
            if (v.type == ValueType::String)
                v.text = st.text(2);
            else
                v.number = static_cast<std::int32_t>(st.integer(3));
            out = std::move(v);
        }
    }
    tx.commit();
    return out;
}

std::string Registry::readString(std::string_view key, std::string_view name) {
    auto v = readValue(key, name);
    if (!v)
        return {};
    // An integer reads as decimal text: 42 becomes "42".
    return v->type == ValueType::String ? v->text : std::to_string(v->number);
}

std::int32_t Registry::readInt(std::string_view key, std::string_view name) {
    auto v = readValue(key, name);
    if (!v)
        throw MissingValue(joinPath(splitPath(key)), std::string(name));
    if (v->type != ValueType::Int)
        throw RegistryError("The setting " + joinPath(splitPath(key)) + "\\" + std::string(name) +
                            " is text, not a number");
    return v->number;
}

bool Registry::valueExists(std::string_view key, std::string_view name) {
    return readValue(key, name).has_value();
}

void Registry::writeValue(std::string_view key, std::string_view name, ValueType type,
                          std::string_view text, std::int32_t number) {
    Tx tx(*this, true);
    std::int64_t id = ensureKey(key);
    // An existing value keeps its place in the order of values (and the case of its name).
    Stmt up(*this, "INSERT INTO vals (key, name, type, sval, ival) VALUES (?1, ?2, ?3, ?4, ?5) "
                   "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                   "sval = excluded.sval, ival = excluded.ival");
    // A conflict keeps the row's seq and the case of its stored name. The column that is not bound
    // here is NULL, because Stmt clears bindings after each use.
    up.bind(1, id).bind(2, name).bind(3, type == ValueType::String ? 0 : 1);
    if (type == ValueType::String) {
        up.bind(4, text);
    } else {
        up.bind(5, static_cast<std::int64_t>(number));
    }
    up.step();
    tx.commit();
}

void Registry::writeString(std::string_view key, std::string_view name, std::string_view text) {
    writeValue(key, name, ValueType::String, text, 0);
}

void Registry::writeInt(std::string_view key, std::string_view name, std::int32_t number) {
    writeValue(key, name, ValueType::Int, {}, number);
}

bool Registry::deleteValue(std::string_view key, std::string_view name) {
    Tx tx(*this, true);
    bool deleted = false;
    if (auto id = findKey(key)) {
        Stmt st(*this, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        st.bind(1, *id).bind(2, name);
        st.step();
        // sqlite3_changes counts rows from this DELETE only. The match ignores case, so "Port"
        // deletes "port".
        deleted = sqlite3_changes(db_) > 0;
    }
    tx.commit();
    return deleted;
}

bool Registry::deleteTree(std::string_view key) {
    // An empty path, or one made only of backslashes, names the top row that every lookup starts
    // from.
    if (splitPath(key).empty())
        throw RegistryError("The top of the settings tree cannot be deleted");
    Tx tx(*this, true);
    bool deleted = false;
    if (auto id = findKey(key)) {
        {
            // The recursive query collects the key and every descendant. Values go first while the
            // key rows still exist to be walked.
            Stmt st(*this, "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                           "SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
                           "DELETE FROM vals WHERE key IN sub");
            st.bind(1, *id);
            st.step();
        }
        Stmt st(*this, "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                       "SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
                       "DELETE FROM keys WHERE id IN sub");
        st.bind(1, *id);
        st.step();
        // True whenever the key was found, even when it held nothing below it.
        deleted = true;
    }
    tx.commit();
    return deleted;
}

std::vector<std::string> Registry::subKeyNames(std::string_view key) {
    Tx tx(*this, false);
    std::vector<std::string> names;
    if (auto id = findKey(key)) {
        Stmt st(*this,
                "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE, name");
        st.bind(1, *id);
        while (st.step())
            names.push_back(st.text(0));
    }
    tx.commit();
    return names;
}

std::vector<RegValue> Registry::values(std::string_view key) {
    Tx tx(*this, false);
    std::vector<RegValue> out;
    if (auto id = findKey(key)) {
        Stmt st(*this, "SELECT name, type, sval, ival FROM vals WHERE key = ?1 ORDER BY seq");
        st.bind(1, *id);
        while (st.step()) {
            RegValue v;
            v.name = st.text(0);
            v.type = st.integer(1) == 0 ? ValueType::String : ValueType::Int;
            if (v.type == ValueType::String)
                v.text = st.text(2);
            else
                v.number = static_cast<std::int32_t>(st.integer(3));
            out.push_back(std::move(v));
        }
    }
    tx.commit();
    return out;
}

std::vector<std::string> Registry::valueNames(std::string_view key) {
    std::vector<std::string> names;
    // Built from values(), so the names come in the order they were first written.
    for (auto& v : values(key))
        names.push_back(std::move(v.name));
    return names;
}

} // namespace platform
