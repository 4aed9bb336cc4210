#pragma once
// The known hosts as the launcher sees them: names for completion and the history, and what a
// host's record holds for the connect dialog.

#include "shared/ConnectProtocol.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tandrel::launcher {

// Names of the host records, in the settings tree's order; empty when there are none.
QStringList loadHostList();

struct HostAccess {
    QString name;
    std::int64_t lastAcc = 0;
};

// Drops the least recently used hosts until `keep` remain (of equally old ones the first goes)
// and returns the rest in their original order.
QStringList pickRecentHosts(std::vector<HostAccess> hosts, std::size_t keep = 5);

// The hosts the history menu offers.
QStringList historyHosts();

struct Account {
    QString username;
    QString password;
};

struct StoredHost {
    QString port, username, password, initialDir;
    ConnectProtocol protocol = ConnectProtocol::Ftp;
};

// The record of `host`, when one exists. Texts that can't be unscrambled read as empty.
std::optional<StoredHost> readStoredHost(const QString& host);
// The accounts |1|, |2|, ... of `host`, up to the first missing one.
std::vector<Account> readAccounts(const QString& host);

} // namespace tandrel::launcher
