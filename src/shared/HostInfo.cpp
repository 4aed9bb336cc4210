#include "shared/HostInfo.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>

namespace tandrel {

namespace {

// A record may have been edited by hand; a value that is not hex must not end the session,
// and half a decoded name is worse than none, so it reads as empty.
std::string unscrambleOrEmpty(std::string_view scrambled) {
    return tryUnscrambleText(scrambled).value_or(std::string());
}

constexpr std::string_view kSuccessfulLoginsName = "SucessfulLogins"; // the stored spelling
constexpr std::string_view kTrustedCertificateName = "TrustedCertificate";

struct IntField {
    std::string_view name;
    std::int32_t ThostInfo::*field;
};

// The integers the window reads when a session starts, in the order it reads them.
constexpr std::array<IntField, 10> kRecordIntegers{{
    {"passive", &ThostInfo::passive},
    {"failedLogins", &ThostInfo::failedLogins},
    {kSuccessfulLoginsName, &ThostInfo::successfulLogins},
    {"topSpeed", &ThostInfo::topSpeed},
    {"posHeight", &ThostInfo::posHeight},
    {"posWidth", &ThostInfo::posWidth},
    {"posTop", &ThostInfo::posTop},
    {"posLeft", &ThostInfo::posLeft},
    {"folderView", &ThostInfo::folderView},
    {"alwaysTYPEI", &ThostInfo::alwaysTYPEI},
}};

std::string accountKey(const std::string& host, int n) {
    return hostKey(host) + "\\|" + std::to_string(n) + "|";
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

enum class Stored { Record, Missing, Unreadable };

// Fills the integers from an existing record. A value that is missing or is text (an older or
// hand-edited record) keeps what the session already holds, and that value is written back so
// the record is whole again; refusing to start over one bad value would help nobody.
Stored readRecordIntegers(ThostInfo& info) {
    try {
        platform::Registry reg;
        const std::string key = hostKey(info.host);
        if (!reg.keyExists(key))
            return Stored::Missing;
        for (const auto& [name, field] : kRecordIntegers) {
            auto value = reg.readValue(key, name);
            if (value && value->type == platform::ValueType::Int)
                info.*field = value->number;
            else
                reg.writeInt(key, name, info.*field);
        }
        // Saved with the record since TLS came; an older record keeps the default, and a
        // value out of range (edited by hand) must not switch encryption off.
        auto encryption = reg.readValue(key, "Encryption");
        if (encryption && encryption->type == platform::ValueType::Int &&
            encryption->number >= Encryption::WhenOffered && encryption->number <= Encryption::Off)
            info.encryption = encryption->number;
        auto protocol = reg.readValue(key, "Protocol");
        if (protocol && protocol->type == platform::ValueType::Int &&
            (protocol->number == Protocol::Ftp || protocol->number == Protocol::Sftp))
            info.protocol = protocol->number;
        return Stored::Record;
    } catch (const platform::RegistryError&) {
        return Stored::Unreadable;
    }
}

bool globalSavePasswords() {
    try {
        platform::Registry reg;
        auto value = reg.readValue(kRootKey, "savePasswords");
        return value && value->type == platform::ValueType::Int && value->number == 1;
    } catch (const platform::RegistryError&) {
        return false;
    }
}

// The data mode of a host nothing is known about: the user's DefaultPassive, and passive when
// that was never set, since passive is what works behind a router.
std::int32_t defaultPassive() {
    try {
        platform::Registry reg;
        const auto value = reg.readValue(kRootKey, "DefaultPassive");
        if (value && value->type == platform::ValueType::Int)
            return value->number == 1 ? 1 : 0;
    } catch (const platform::RegistryError&) {
    }
    return 1;
}

} // namespace

std::string hostKey(const std::string& host) {
    // The settings tree splits key paths at "\", so such a host would scatter its record over
    // nested keys. The connect paths refuse these names; this keeps any that slip through in
    // one key of their own.
    std::string name = host;
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::string(kConnectKey) + "\\" + name;
}

std::int32_t lastAccDay() {
    using namespace std::chrono;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const year_month_day today{year{local.tm_year + 1900},
                               month{static_cast<unsigned>(local.tm_mon + 1)},
                               day{static_cast<unsigned>(local.tm_mday)}};
    constexpr year_month_day epoch{year{1899}, December, day{30}};
    return static_cast<std::int32_t>((sys_days{today} - sys_days{epoch}).count());
}

void saveHostInfoToReg(const ThostInfo& info) {
    debugTrace("saveHostInfoToReg.Start");
    try {
        platform::Registry reg;
        const std::string key = hostKey(info.host);
        const auto keeper = passwordKeeper();
        // One transaction: a reader in another process never sees half a record.
        reg.transaction([&] {
            reg.writeString(key, "host", scrambleText(info.host));
            reg.writeString(key, "port", scrambleText(std::to_string(info.port)));
            reg.writeString(key, "username", scrambleText(info.username));
            if (!keeper)
                reg.writeString(key, "password",
                                info.savePasswords ? scrambleText(info.password) : "");
            reg.writeInt(key, "passive", info.passive);
            reg.writeInt(key, "alwaysTYPEI", info.alwaysTYPEI);
            reg.writeInt(key, "Encryption", info.encryption);
            reg.writeInt(key, "Protocol", info.protocol);
            reg.writeInt(key, "failedLogins", info.failedLogins);
            reg.writeInt(key, kSuccessfulLoginsName, info.successfulLogins);
            reg.writeInt(key, "topSpeed", info.topSpeed);
            reg.writeString(key, "initialDir", scrambleText(info.initialDir));
            reg.writeInt(key, "lastAcc", lastAccDay());
        });
        // The keyring's answer decides what the tree keeps, so the password goes after the
        // record's transaction, on the keeper's thread.
        if (keeper)
            keepPasswordInKeyring(keeper, key, {info.host, info.port, info.username},
                                  info.savePasswords ? info.password : std::string());
    } catch (const platform::RegistryError&) {
        // The record is saved again at the next login or speed record; a store that can't be
        // written must not end the transfer in progress.
    }
    debugTrace("saveHostInfoToReg.End");
}

std::string readLastSyncFolder(const std::string& host) {
    try {
        return platform::Registry().readString(hostKey(host), "lastSyncFolder");
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("lastSyncFolder: ") + e.what());
        return {};
    }
}

void saveLastSyncFolder(const std::string& host, const std::string& folder) {
    try {
        platform::Registry().writeString(hostKey(host), "lastSyncFolder", folder);
    } catch (const platform::RegistryError& e) {
        // Only the next wizard's suggestion is lost.
        debugTrace(std::string("lastSyncFolder: ") + e.what());
    }
}

namespace {

std::int32_t saturatingSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// False while the store still can't be read.
bool mergeUnreadRecord(HostRecord& host) {
    ThostInfo stored = host.get();
    // Counts the record lacks are none, not the session's own counted twice.
    stored.failedLogins = stored.successfulLogins = stored.topSpeed = 0;
    const Stored found = readRecordIntegers(stored);
    if (found == Stored::Unreadable)
        return false;
    host.update([&](ThostInfo& h) {
        if (!h.recordUnread)
            return; // another thread merged first
        h.recordUnread = false;
        if (found == Stored::Missing)
            return;
        // The session counted from zero, so its counts are what this session added.
        h.failedLogins = saturatingSum(stored.failedLogins, h.failedLogins);
        h.successfulLogins = saturatingSum(stored.successfulLogins, h.successfulLogins);
        h.topSpeed = std::max(stored.topSpeed, h.topSpeed);
        h.passive = stored.passive;
        h.alwaysTYPEI = stored.alwaysTYPEI;
        h.encryption = stored.encryption;
    });
    return true;
}

} // namespace

void saveHostRecord(HostRecord& host) {
    if (host.get().recordUnread && !mergeUnreadRecord(host)) {
        debugTrace("The host record is still unreadable: not saved over.");
        return;
    }
    saveHostInfoToReg(host.get());
}

bool getHostInfoFromReg(ThostInfo& info) {
    const Stored stored = readRecordIntegers(info);
    info.recordUnread = stored == Stored::Unreadable;
    const bool firstVisit = stored != Stored::Record;
    if (firstVisit) {
        info.passive = defaultPassive();
        info.failedLogins = 0;
        info.successfulLogins = 0;
        info.topSpeed = 0;
        info.folderView = -1;
        info.alwaysTYPEI = 0;
    }
    // An unreadable store may still hold this host's record: writing defaults over it could
    // wipe its counters, so only a host that is really new gets its key.
    if (stored == Stored::Missing) {
        try {
            platform::Registry reg;
            const std::string key = hostKey(info.host);
            reg.transaction([&] {
                reg.createKey(key);
                for (const auto& [name, field] : kRecordIntegers)
                    reg.writeInt(key, name, info.*field);
            });
        } catch (const platform::RegistryError&) {
        }
    }
    info.savePasswords = globalSavePasswords();
    info.trustedCertificate = readTrustedCertificate(info.host);
    registerAccount(info);
    return firstVisit;
}

std::string readTrustedCertificate(const std::string& host) {
    try {
        return platform::Registry().readString(hostKey(host), kTrustedCertificateName);
    } catch (const platform::RegistryError&) {
        return {};
    }
}

bool saveTrustedCertificate(const std::string& host, const std::string& sha256) {
    try {
        platform::Registry reg;
        if (sha256.empty())
            reg.deleteValue(hostKey(host), kTrustedCertificateName);
        else
            reg.writeString(hostKey(host), kTrustedCertificateName, sha256);
        return true;
    } catch (const platform::RegistryError& e) {
        // The session still trusts it; the next one asks again.
        debugTrace(std::string("TrustedCertificate not stored: ") + e.what());
        return false;
    }
}

void registerAccount(const ThostInfo& info) {
    try {
        platform::Registry reg;
        const auto keeper = passwordKeeper();
        for (int n = 1;; ++n) {
            const std::string key = accountKey(info.host, n);
            if (!reg.keyExists(key)) {
                reg.transaction([&] {
                    reg.createKey(key);
                    reg.writeString(key, "username", scrambleText(info.username));
                    reg.writeString(key, "password",
                                    info.savePasswords && !keeper ? scrambleText(info.password)
                                                                  : "");
                });
                // An account of a user without a kept password must not forget the entry the
                // host record may have for the same user.
                if (keeper && info.savePasswords && !info.password.empty())
                    keepPasswordInKeyring(keeper, key, {info.host, info.port, info.username},
                                          info.password);
                return;
            }
            if (unscrambleOrEmpty(reg.readString(key, "username")) == info.username)
                return;
        }
    } catch (const platform::RegistryError&) {
        // The account list only offers user names in the launcher; the session goes on.
    }
}

void saveGeometryToReg(const ThostInfo& info) {
    try {
        platform::Registry reg;
        const std::string key = hostKey(info.host);
        reg.transaction([&] {
            reg.writeInt(key, "posHeight", info.posHeight);
            reg.writeInt(key, "posWidth", info.posWidth);
            reg.writeInt(key, "posTop", info.posTop);
            reg.writeInt(key, "posLeft", info.posLeft);
            reg.writeInt(key, "folderView", info.folderView);
        });
    } catch (const platform::RegistryError&) {
        // The window closes anyway; it opens at the old place next time.
    }
}

KnownPaths::KnownPaths(std::string host) : host_(std::move(host)) {}

bool KnownPaths::remember(std::string path, bool store) {
    std::replace(path.begin(), path.end(), '\\', '/');
    // An empty path names no folder (a failed PWD); recording it would only hide the others.
    if (path.empty())
        return false;
    if (path.back() != '/')
        path += '/';
    if (path.front() != '/')
        path.insert(path.begin(), '/');

    // Servers that ignore case answer for the same folder in any spelling, so a folder already
    // covered by a deeper entry in another case is not recorded again.
    for (const auto& known : paths_)
        if (startsWithIgnoringCase(known, path))
            return false;

    if (store)
        addToReg(path);
    // Only exact parents give way: on a server that does respect case, /Pub/x/ says nothing
    // about /pub/.
    std::erase_if(paths_, [&](const std::string& known) { return path.starts_with(known); });
    paths_.push_back(std::move(path));
    return true;
}

void KnownPaths::forget(std::string folder) {
    if (folder.empty() || folder == "/")
        return;
    if (folder.back() != '/')
        folder += '/';
    const auto below = [&](const std::string& p) { return p.starts_with(folder); };
    if (std::none_of(paths_.begin(), paths_.end(), below))
        return;
    std::erase_if(paths_, below);
    std::erase_if(visited_, below);
    std::string key = hostKey(host_);
    for (const auto& part : pathComponents(folder))
        key += "\\" + part;
    try {
        platform::Registry reg;
        reg.deleteTree(key);
    } catch (const platform::RegistryError&) {
        // Only the next session's tree shows the folder again.
    }
    const auto slash = folder.find_last_of('/', folder.size() - 2);
    remember(folder.substr(0, slash + 1), false);
}

void KnownPaths::addToReg(const std::string& path) {
    debugTrace("addRemotePathToHostInfoReg");
    if (std::find(visited_.begin(), visited_.end(), path) != visited_.end())
        return;
    visited_.push_back(path);
    std::string key = hostKey(host_);
    for (const auto& part : pathComponents(path))
        key += "\\" + part;
    try {
        platform::Registry reg;
        reg.createKey(key);
    } catch (const platform::RegistryError&) {
        // The folder stays in this session's tree; it is simply not remembered next time.
    }
}

void KnownPaths::loadFromReg() {
    try {
        platform::Registry reg;
        const std::string base = hostKey(host_);
        if (!reg.keyExists(base))
            return;
        // Breadth first, so a folder's parents are known before the folder replaces them.
        std::deque<std::string> queue;
        for (const auto& name : reg.subKeyNames(base)) {
            if (name.size() > 1 && name.front() == '|')
                continue; // an account key
            remember(name, false);
            queue.push_back(name);
        }
        while (!queue.empty()) {
            const std::string parent = std::move(queue.front());
            queue.pop_front();
            for (const auto& name : reg.subKeyNames(base + "\\" + parent)) {
                std::string child = parent + "\\" + name;
                remember(child, false);
                queue.push_back(std::move(child));
            }
        }
    } catch (const platform::RegistryError&) {
        // What was read so far stays; an unreadable record means no remembered folders.
    }
}

} // namespace tandrel
