#pragma once
// Where saved passwords live. When the desktop has a keyring (a Secret Service), the program
// installs a PasswordKeeper for it at start and the settings tree keeps no password: its
// "password" values stay empty. Without one they stay in the tree, scrambled, as they always
// were. A value that is still scrambled (saved before the keyring was there, or refused by it)
// is read as it is and moved into the keyring at the next start.
//
// The engine never talks to the keyring itself: it saves host records through HostInfo, whose
// password goes to the keeper's own thread and is written there, without holding up anyone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Registry;
}

namespace tandrel {

// A keyring entry: one password per host, port and user name.
struct PasswordKey {
    std::string host;
    std::int32_t port = 21;
    std::string username;
};

// The entry that carries a typed password from the launcher to the session it starts, for the
// moment between the two (see PlainHandOver.h). No host record has port 0.
PasswordKey handOverPasswordKey();

// The entry's name in the keyring: "user@host:port" (a "\" of the host read as "/", as in the
// host record's key).
std::string passwordEntryName(const PasswordKey& key);

class PasswordKeeper {
public:
    virtual ~PasswordKeeper() = default;
    // read, write and remove block until the keyring answered (or gave up); callable from any
    // thread, they run on the keeper's own thread after everything posted before them.
    // The stored password; nullopt when there is none or the keyring did not answer.
    virtual std::optional<std::string> read(const PasswordKey& key) = 0;
    // True once the keyring confirmed that it holds `password`.
    virtual bool write(const PasswordKey& key, const std::string& password) = 0;
    // True when the entry is gone (or was never there).
    virtual bool remove(const PasswordKey& key) = 0;
    // Runs `task` on the keeper's thread, after everything posted before it, without waiting
    // for it.
    virtual void post(std::function<void()> task) = 0;
};

// The keeper of this process; none (the default) keeps passwords scrambled in the tree.
void installPasswordKeeper(std::shared_ptr<PasswordKeeper> keeper);
std::shared_ptr<PasswordKeeper> passwordKeeper();

// The key of the password kept in `recordKey` (a host record or one of its accounts |n|): the
// host's name and port from its record, the user name from `recordKey`.
PasswordKey passwordKeyOf(platform::Registry& reg, const std::string& host,
                          const std::string& recordKey);

// The password for `recordKey`'s "password" value: the scrambled text when the tree still holds
// one, else what the keyring holds ("" when nothing is kept). nullopt when the tree value is
// not scrambled text (edited by hand).
std::optional<std::string> storedPassword(platform::Registry& reg, const std::string& recordKey,
                                          const PasswordKey& key);

// Hands `password` (empty: forget the entry) to `keeper`. Once the keyring confirmed, the
// tree's value under `recordKey` is emptied; should the keyring refuse, the password is kept
// scrambled there instead, as without a keyring. Callable from any thread; the work happens on
// the keeper's thread.
void keepPasswordInKeyring(const std::shared_ptr<PasswordKeeper>& keeper, std::string recordKey,
                           PasswordKey key, std::string password);

// Forgets the keyring entries of every host record and account (the user no longer wants
// passwords kept). Returns how many host records with an empty tree value had one.
int forgetKeyringPasswords(PasswordKeeper& keeper);

// Forgets the keyring entries of `host`'s record and accounts, before the record is removed.
void forgetKeyringPasswordsOf(PasswordKeeper& keeper, const std::string& host);

struct PasswordMove {
    int moved = 0;  // written to the keyring, tree value emptied
    int failed = 0; // the keyring refused; the scrambled value stays
};

// Moves every scrambled password of the host records and their accounts into the keyring.
// A tree value is emptied only after the keyring confirmed the write, and only if it still
// holds what was moved (another process may have saved a new one meanwhile). Running it again
// finds nothing to move. Never throws; an unreadable tree moves nothing.
PasswordMove moveScrambledPasswords(PasswordKeeper& keeper);

} // namespace tandrel
