#pragma once
// The per-user settings tree shared by every program of the suite.
//
// It behaves like one branch of a hierarchical registry: keys hold sub-keys and named values;
// names are case-insensitive and keep the case they were created with; values are text or
// signed 32-bit integers. Everything lives in one SQLite file so that any number of processes
// can read and write it at once: each call is one short transaction and nothing is cached, so
// what one process writes the next read of another sees.
//
// Key paths are written like "\Software\Vorsen\Tandrel\1.2\connect": components separated by
// "\", leading and trailing "\" optional. A component is taken literally (".." is a name).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Any failure of the store itself: unreadable or corrupt file, disk full, bad path.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another process held the store locked for longer than a call waits for it (5 s).
class RegistryLocked : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// An integer was read that does not exist (the installer creates every integer that the
// programs read without testing for it first).
class MissingValue : public RegistryError {
public:
    MissingValue(const std::string& key, const std::string& name);
};

enum class ValueType { String, Int };

struct RegValue {
    std::string name;
    ValueType type = ValueType::String;
    std::string text;        // for String
    std::int32_t number = 0; // for Int
    bool operator==(const RegValue&) const = default;
};

// One connection to the store. An object is used by one thread at a time; every thread that
// needs the tree makes its own (opening is cheap, and nothing is cached but the handle).
class Registry {
public:
    // The file named by TANDREL_REGISTRY, else $XDG_CONFIG_HOME/Vorsen/Tandrel/1.2/registry.sqlite.
    static std::string defaultPath();

    enum class Open {
        CreateMissing, // a missing store is created, owner-only
        ExistingOnly,  // a missing store is an error (RegistryError), and stays missing
    };
    // Opens the store at `file`. A file given to openOnlyIfExists() is always opened
    // ExistingOnly, whatever `open` says.
    explicit Registry(std::string file = defaultPath(), Open open = Open::CreateMissing);

    // From now on every Registry of this process opens `file` only while it exists. A program
    // that started on a settings tree must not leave a new, empty one behind when the user
    // removed it (an uninstall, a reset) while the program ran.
    static void openOnlyIfExists(const std::string& file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::string& file() const { return file_; }

    bool keyExists(std::string_view key);
    // Creates the key and every missing key above it.
    void createKey(std::string_view key);

    // Absent value or key: "". An integer value reads as its decimal text.
    std::string readString(std::string_view key, std::string_view name);
    // Absent value or key: throws MissingValue; a text value is a RegistryError.
    std::int32_t readInt(std::string_view key, std::string_view name);
    std::optional<RegValue> readValue(std::string_view key, std::string_view name);
    bool valueExists(std::string_view key, std::string_view name);

    // Create or replace a value; the key is created when missing.
    void writeString(std::string_view key, std::string_view name, std::string_view text);
    void writeInt(std::string_view key, std::string_view name, std::int32_t number);

    // True when something was deleted.
    bool deleteValue(std::string_view key, std::string_view name);
    // Deletes the key with every sub-key and value below it. The tree's top can't be deleted.
    bool deleteTree(std::string_view key);

    // Direct sub-keys, alphabetically (case-insensitive).
    std::vector<std::string> subKeyNames(std::string_view key);
    // Values in the order they were first written.
    std::vector<RegValue> values(std::string_view key);
    std::vector<std::string> valueNames(std::string_view key);

    // Runs `body` as one transaction: either all its writes land or none does.
    template <class F> void transaction(F&& body) {
        begin();
        try {
            body();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    // The write-ahead log keeps earlier images of changed pages until it is checkpointed:
    // after a secret was blanked, this copies the log into the file and empties it, so the old
    // text is gone from the disk (freed space itself is zeroed as it is freed).
    void dropOldPageImages();

    // Splits a key path into its components ("\a\b\" gives a, b).
    static std::vector<std::string> splitPath(std::string_view key);

private:
    class Stmt;
    class Tx;
    sqlite3_stmt* prepare(const char* sql);
    void begin();
    void commit();
    void rollback();
    std::optional<std::int64_t> findKey(std::string_view key);
    std::int64_t ensureKey(std::string_view key);
    void writeValue(std::string_view key, std::string_view name, ValueType type,
                    std::string_view text, std::int32_t number);
    void exec(const char* sql);
    [[noreturn]] void fail(const std::string& what);

    std::string file_;
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
    int txDepth_ = 0;
};

} // namespace platform
