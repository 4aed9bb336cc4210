#pragma once
// What the session remembers about its server: the host record, kept under
// connect\<host> in the settings tree with the accounts used there and the folders visited.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tandrel {

struct ThostInfo {
    std::string host;
    std::int32_t port = 21;
    std::string username;
    std::string password; // plain text in memory only; empty = ask at login
    std::int32_t passive = 0;
    std::int32_t failedLogins = 0;
    std::int32_t successfulLogins = 0; // stored as "SucessfulLogins"
    bool savePasswords = false;
    std::int32_t topSpeed = 0;
    std::int32_t posHeight = -1, posWidth = -1, posTop = -1, posLeft = -1; // posTop -1: maximized
    std::string initialDir = "/";
    std::int32_t folderView = -1; // folder tree width, -1 hidden
    std::int32_t alwaysTYPEI = 0;
    // TLS on the control and data connections: Encryption::WhenOffered, Required or Off.
    std::int32_t encryption = 0;
    // Protocol::Ftp or Sftp, as stored in the record ("Protocol").
    std::int32_t protocol = 0;
    // SHA-256 of the server certificate the user chose to trust always ("AB:CD:..."), stored
    // in the record; empty when none.
    std::string trustedCertificate;
    // The certificate trusted for this session only: memory, never stored.
    std::string trustedOnceCertificate;
    // The store held a record for the host that could not be read when the session started
    // (another process held it too long): the session runs on defaults, and its first save
    // merges with that record instead of writing the defaults over it. Memory only.
    bool recordUnread = false;
    // The password the server refused last (530 to PASS): while `password` is still that one,
    // the next login asks for it instead of sending it once more, since repeated refusals can
    // lock an account. Memory only.
    std::string refusedPassword;
    // SFTP: the fingerprint of the host key the user accepted for this session only, and the
    // passphrase that unlocked the user's key, so that the pool's workers log in to the same
    // server without asking again. Memory only.
    std::string trustedOnceHostKey;
    std::string keyPassphrase;
};

// The values of ThostInfo::encryption, as stored in the record ("Encryption").
namespace Encryption {
inline constexpr std::int32_t WhenOffered = 0; // AUTH TLS when FEAT offers it (new hosts)
inline constexpr std::int32_t Required = 1;    // no TLS, no password sent
inline constexpr std::int32_t Off = 2;         // plain FTP only
} // namespace Encryption

// The values of ThostInfo::protocol. A record from before SFTP has none: it is FTP.
namespace Protocol {
inline constexpr std::int32_t Ftp = 0;
inline constexpr std::int32_t Sftp = 1;
} // namespace Protocol

// The record shared by the window and the engine threads.
class HostRecord {
public:
    HostRecord() = default;
    explicit HostRecord(ThostInfo info) : info_(std::move(info)) {}
    ThostInfo get() const {
        std::lock_guard guard(lock_);
        return info_;
    }
    void set(ThostInfo info) {
        std::lock_guard guard(lock_);
        info_ = std::move(info);
    }
    template <class F> void update(F&& change) {
        std::lock_guard guard(lock_);
        change(info_);
    }

private:
    mutable std::mutex lock_;
    ThostInfo info_;
};

// "\Software\Vorsen\Tandrel\1.2\connect\" + host, with any "\" of the host turned into "/".
std::string hostKey(const std::string& host);

// Whole days since 1899-12-30 in local time (the "last access" day of a record).
std::int32_t lastAccDay();

// The functions below never throw for a settings store that can't be read or written: a read
// gives what a missing key gives, a write is dropped.

// Writes host, port, username, password (empty unless savePasswords), passive, alwaysTYPEI,
// failedLogins, SucessfulLogins, topSpeed, initialDir and lastAcc; creates the key.
void saveHostInfoToReg(const ThostInfo& info);

// Saves the session's record. A record that was unread at start is first merged with what the
// store holds now: the counts the session made add to the stored ones, the top speed is the
// higher one, and the stored data mode, TYPE I choice and encryption replace the defaults the
// session ran on. While the store still can't be read, nothing is written over the record.
void saveHostRecord(HostRecord& host);

// Window side at start-up: reads the stored integers into `info`, or on a first visit writes the
// defaults (passive from DefaultPassive, geometry as `info` holds it, folderView -1) and returns
// true; reads savePasswords and the trusted certificate; registers the account of
// info.username. A record that exists but can't be read counts as a first visit and sets
// `recordUnread`.
bool getHostInfoFromReg(ThostInfo& info);

// Adds connect\<host>\|n| for the user unless an account key already names that user.
// The password is only stored when savePasswords is set.
void registerAccount(const ThostInfo& info);

// The fingerprint of the certificate the user trusts always for `host`; "" when none.
std::string readTrustedCertificate(const std::string& host);
// Stores the fingerprint of the certificate the user trusts always for `host` (empty: forgets
// it). False when the settings store could not take it.
bool saveTrustedCertificate(const std::string& host, const std::string& sha256);

// Stores the window geometry and folder tree width in the record's key.
void saveGeometryToReg(const ThostInfo& info);

// The local folder the host was last synchronised with (plain text, as the user typed it);
// "" when there is none.
std::string readLastSyncFolder(const std::string& host);
void saveLastSyncFolder(const std::string& host, const std::string& folder);

// The deepest remote folders known for a host (the folder tree is drawn from them), and the
// folder keys that record them.
class KnownPaths {
public:
    explicit KnownPaths(std::string host);

    // Records a folder: "\" becomes "/", the path gets a leading and a trailing "/". Nothing is
    // recorded when a known entry already begins with it (ignoring case). With `store` the
    // folder key is written, once per session. Returns true when the list changed.
    bool remember(std::string path, bool store);
    // A folder that is gone (deleted or renamed on the server): it and everything below it are
    // dropped, here and in the folder keys; its parent stays known.
    void forget(std::string folder);
    // Fills the list from the folder keys (account keys "|n|" are skipped).
    void loadFromReg();
    const std::vector<std::string>& list() const { return paths_; }

private:
    void addToReg(const std::string& path);

    std::string host_;
    std::vector<std::string> paths_;
    std::vector<std::string> visited_;
};

} // namespace tandrel
