/*
 * Reads host records from the settings tree under kConnectKey. It serves their names for
 * completion, the most recently used ones for the history, a host's stored port, user, password,
 * start folder and protocol, and its numbered extra accounts. Each public function opens its own
 * Registry. Registry errors are traced and end in an empty or partial result rather than leaving
 * the function.
 */
#include "launcher/HostList.h"

#include "launcher/SiteLinks.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <algorithm>

namespace tandrel::launcher {

namespace {

QString unscrambled(platform::Registry& reg, const std::string& key, std::string_view name) {
    // A value that does not unscramble gives an empty string, not an error.
    const auto plain = tryUnscrambleText(reg.readString(key, name));
    return plain ? QString::fromStdString(*plain) : QString();
}

// The scrambled value while the tree still holds one, else the keyring's.
QString passwordOf(platform::Registry& reg, const QString& host, const std::string& key) {
    const PasswordKey entry = passwordKeyOf(reg, host.toStdString(), key);
    // passwordKeyOf decides where the password is kept; when none is stored, it reads as empty.
    return QString::fromStdString(storedPassword(reg, key, entry).value_or(std::string()));
}

std::int64_t lastAccOf(platform::Registry& reg, const std::string& key) {
    const auto value = reg.readValue(key, "lastAcc");
    // A missing lastAcc counts as 0, so such a host is among the first to be dropped.
    if (!value)
        return 0;
    // The value may be stored as an integer or as text. Text is trimmed and parsed, and text that
    // does not parse also gives 0.
    if (value->type == platform::ValueType::Int)
        return value->number;
    bool ok = false;
    const qlonglong n = QString::fromStdString(value->text).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

void traceFailure(const char* where, const std::exception& e) {
    debugTrace(std::string(where) + ": " + e.what());
}

} // namespace

QStringList loadHostList() {
    QStringList list;
    try {
        platform::Registry reg;
        for (const std::string& name : reg.subKeyNames(kConnectKey))
            list << QString::fromStdString(name);
    } catch (const platform::RegistryError& e) {
        traceFailure("loadHostList", e);
    }
    return list;
}

QStringList pickRecentHosts(std::vector<HostAccess> hosts, std::size_t keep) {
    // Each pass removes one oldest host, and min_element returns the first of equal minima. With
    // lastAcc 3,1,1,5 and keep 2, the second host goes, then the third, leaving 3,5 in their
    // order.
    while (hosts.size() > keep) {
        const auto oldest = std::min_element(
            hosts.begin(), hosts.end(),
            [](const HostAccess& a, const HostAccess& b) { return a.lastAcc < b.lastAcc; });
        hosts.erase(oldest);
    }
    QStringList names;
    for (const HostAccess& h : hosts)
        names << h.name;
    return names;
}

QStringList historyHosts() {
    std::vector<HostAccess> hosts;
    try {
        platform::Registry reg;
        for (const std::string& name : reg.subKeyNames(kConnectKey))
            hosts.push_back({QString::fromStdString(name), lastAccOf(reg, hostKey(name))});
    } catch (const platform::RegistryError& e) {
        traceFailure("historyHosts", e);
    }
    return pickRecentHosts(std::move(hosts));
}

std::optional<StoredHost> readStoredHost(const QString& host) {
    try {
        platform::Registry reg;
        const std::string key = hostKey(host.toStdString());
        // No record key means no stored host, which differs from a record with empty fields.
        if (!reg.keyExists(key))
            return std::nullopt;
        return StoredHost{unscrambled(reg, key, "port"), unscrambled(reg, key, "username"),
                          passwordOf(reg, host, key), unscrambled(reg, key, "initialDir"),
                          siteProtocol(host)};
    } catch (const platform::RegistryError& e) {
        traceFailure("readStoredHost", e);
        return std::nullopt;
    }
}

std::vector<Account> readAccounts(const QString& host) {
    std::vector<Account> accounts;
    try {
        platform::Registry reg;
        // Accounts are subkeys under the host's key named "|1|", "|2|" and so on. base already
        // ends in "\\|", so n = 1 gives "<hostKey>\\|1|".
        const std::string base = hostKey(host.toStdString()) + "\\|";
        for (int n = 1;; ++n) {
            const std::string key = base + std::to_string(n) + "|";
            // Reading stops at the first gap: with |1| and |3| present, only |1| is returned.
            if (!reg.keyExists(key))
                break;
            accounts.push_back({unscrambled(reg, key, "username"), passwordOf(reg, host, key)});
        }
    } catch (const platform::RegistryError& e) {
        // A failure keeps the accounts read before it.
        traceFailure("readAccounts", e);
    }
    return accounts;
}

} // namespace tandrel::launcher
