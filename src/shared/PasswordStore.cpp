/*
 * Finds, moves and forgets saved passwords across the settings tree and the installed keeper. Each
 * host record and each of its |n| account subkeys holds a "password" value. passwordKeyOf builds
 * the keyring key, and storedPassword prefers a scrambled tree value over the keyring.
 * keepPasswordInKeyring writes on the keeper's thread and then settles the tree value. The walks
 * over all records migrate or forget entries, and each catches registry errors, so whatever was
 * done before an error stands.
 */
#include "shared/PasswordStore.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace tandrel {

namespace {

// Guards the installed keeper; passwordKeeper hands out a shared_ptr copy, so a caller's keeper
// stays alive even if another is installed meanwhile.
std::mutex keeperLock;
std::shared_ptr<PasswordKeeper> installedKeeper;

constexpr std::string_view kPassword = "password";

bool isAccountKeyName(const std::string& name) {
    // At least three characters framed by |, so "|1|" is an account key and "||" is not.
    return name.size() >= 3 && name.front() == '|' && name.back() == '|';
}

std::string unscrambledOrEmpty(platform::Registry& reg, const std::string& key,
                               std::string_view name) {
    // A value that fails to unscramble reads as empty, the same as a missing one.
    return tryUnscrambleText(reg.readString(key, name)).value_or(std::string());
}

// Calls `visit(hostName, recordKey)` for every account of every host record and then for the
// record itself. An account of the record's own user shares its keyring entry, and the record
// is saved at every login, so its password is the newer one and must come last.
template <class F>
void forEachPasswordRecordOf(platform::Registry& reg, const std::string& host, F&& visit) {
    const std::string record = hostKey(host);
    for (const std::string& sub : reg.subKeyNames(record))
        if (isAccountKeyName(sub))
            visit(host, record + "\\" + sub);
    visit(host, record);
}

template <class F> void forEachPasswordRecord(platform::Registry& reg, F&& visit) {
    for (const std::string& host : reg.subKeyNames(kConnectKey))
        forEachPasswordRecordOf(reg, host, visit);
}

} // namespace

PasswordKey handOverPasswordKey() {
    return {"hand-over", 0, "session"};
}

std::string passwordEntryName(const PasswordKey& key) {
    std::string host = key.host;
    std::replace(host.begin(), host.end(), '\\', '/');
    // For example host ftp\x, port 2121 and user anon give anon@ftp/x:2121.
    return key.username + "@" + host + ":" + std::to_string(key.port);
}

void installPasswordKeeper(std::shared_ptr<PasswordKeeper> keeper) {
    std::lock_guard guard(keeperLock);
    installedKeeper = std::move(keeper);
}

std::shared_ptr<PasswordKeeper> passwordKeeper() {
    std::lock_guard guard(keeperLock);
    return installedKeeper;
}

PasswordKey passwordKeyOf(platform::Registry& reg, const std::string& host,
                          const std::string& recordKey) {
    PasswordKey key;
    key.host = host;
    // A port that can't be read is the one the record gets by default: the entry is then
    // found again as long as the record stays as it is.
    const std::string port = unscrambledOrEmpty(reg, hostKey(host), "port");
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec == std::errc() && end == port.data() + port.size() && number > 0)
        key.port = number;
    key.username = unscrambledOrEmpty(reg, recordKey, "username");
    return key;
}

std::optional<std::string> storedPassword(platform::Registry& reg, const std::string& recordKey,
                                          const PasswordKey& key) {
    const std::string scrambled = reg.readString(recordKey, kPassword);
    // A non-empty tree value wins even when a keeper is installed; if it does not unscramble, the
    // result is nullopt and the keyring is not asked.
    if (!scrambled.empty())
        return tryUnscrambleText(scrambled);
    const auto keeper = passwordKeeper();
    if (!keeper)
        return std::string();
    return keeper->read(key).value_or(std::string());
}

void keepPasswordInKeyring(const std::shared_ptr<PasswordKeeper>& keeper, std::string recordKey,
                           PasswordKey key, std::string password) {
    // The task owns copies of its arguments and a shared_ptr to the keeper, which keeps the keeper
    // alive until the task has run.
    keeper->post([keeper, recordKey = std::move(recordKey), key = std::move(key),
                  password = std::move(password)] {
        const bool kept = password.empty() ? keeper->remove(key) : keeper->write(key, password);
        if (!kept)
            debugTrace("keyring refused the password of " + passwordEntryName(key));
        try {
            platform::Registry reg;
            // A confirmed write or removal empties the tree value; a refused write leaves the
            // password there scrambled, so the next read still finds it.
            const std::string value =
                kept || password.empty() ? std::string() : scrambleText(password);
            // The record may have been deleted meanwhile; it is not brought back for this.
            if (!reg.keyExists(recordKey))
                return;
            const std::string before = reg.readString(recordKey, kPassword);
            if (before == value)
                return;
            reg.writeString(recordKey, kPassword, value);
            if (!before.empty())
                reg.dropOldPageImages();
        } catch (const platform::RegistryError& e) {
            debugTrace(std::string("keepPassword: ") + e.what());
        }
    });
}

int forgetKeyringPasswords(PasswordKeeper& keeper) {
    int count = 0;
    try {
        platform::Registry reg;
        forEachPasswordRecord(reg, [&](const std::string& host, const std::string& record) {
            const PasswordKey key = passwordKeyOf(reg, host, record);
            // A record that still holds a scrambled one is counted by whoever empties it.
            const bool counts =
                record == hostKey(host) && reg.readString(record, kPassword).empty();
            // Every visited key is removed, counted or not, and accounts come before their record
            // in the walk.
            if (counts && keeper.read(key))
                ++count;
            keeper.remove(key);
        });
    } catch (const platform::RegistryError& e) {
        // A registry failure stops the walk; the count of entries found before it is still
        // returned.
        debugTrace(std::string("forgetKeyringPasswords: ") + e.what());
    }
    return count;
}

void forgetKeyringPasswordsOf(PasswordKeeper& keeper, const std::string& host) {
    try {
        platform::Registry reg;
        // Without a record there is no port or user name to build keys from, so nothing is
        // removed.
        if (!reg.keyExists(hostKey(host)))
            return;
        forEachPasswordRecordOf(reg, host, [&](const std::string&, const std::string& record) {
            keeper.remove(passwordKeyOf(reg, host, record));
        });
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("forgetKeyringPasswordsOf: ") + e.what());
    }
}

PasswordMove moveScrambledPasswords(PasswordKeeper& keeper) {
    PasswordMove result;
    try {
        platform::Registry reg;
        forEachPasswordRecord(reg, [&](const std::string& host, const std::string& record) {
            const std::string scrambled = reg.readString(record, kPassword);
            // Values already emptied, by an earlier run or by another process, are skipped, so a
            // repeated run moves nothing.
            if (scrambled.empty())
                return;
            const auto password = tryUnscrambleText(scrambled);
            // Not scrambled text: nothing can be moved; it stays for the user to see.
            if (!password)
                return;
            const PasswordKey key = passwordKeyOf(reg, host, record);
            if (!keeper.write(key, *password)) {
                ++result.failed;
                return;
            }
            // The compare and the clear run as one transaction, so a password another process
            // saved after the first read is left in place.
            reg.transaction([&] {
                if (reg.readString(record, kPassword) == scrambled)
                    reg.writeString(record, kPassword, "");
            });
            // moved counts the keyring write even when the transaction found a newer value and
            // left it.
            ++result.moved;
        });
        if (result.moved)
            reg.dropOldPageImages();
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("moveScrambledPasswords: ") + e.what());
    }
    if (result.moved || result.failed)
        debugTrace("passwords moved into the keyring: " + std::to_string(result.moved) +
                   ", refused: " + std::to_string(result.failed));
    return result;
}

} // namespace tandrel
