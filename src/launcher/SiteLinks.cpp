/*
 * Turns host records read through `platform::Registry` into `SiteRow` values, with an availability
 * percentage, an image choice and a readable top speed. Tips, encryption and protocol are read
 * afresh per host when asked. The two setters write only to records that already exist. Each
 * function opens its own `Registry` and catches `RegistryError`, traces it, and falls back to
 * empty rows, defaults or false. `writeSiteLinkFile` instead returns the error text. Link files
 * are written to a temporary file beside the target, synced, then renamed over it.
 */
#include "launcher/SiteLinks.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tandrel::launcher {

namespace {

// n / d rounded to the nearest whole number, halves to the even one; d > 0.
std::int64_t roundedRatio(std::int64_t n, std::int64_t d) {
    // With d = 100: for n = 250, q = 2 and twice equals d with q even, so the result stays 2. For
    // n = 350, q = 3 is odd, so it becomes 4. For n = 251, twice = 102 > 100, giving 3.
    std::int64_t q = n / d;
    const std::int64_t twice = 2 * (n % d);
    if (twice > d || (twice == d && q % 2 != 0))
        ++q;
    return q;
}

std::int64_t storedInt(platform::Registry& reg, const std::string& key, std::string_view name) {
    // A missing value gives 0. An Int value is used directly. Any other type is parsed as decimal
    // text, which yields 0 when the text does not start with a number.
    const auto v = reg.readValue(key, name);
    if (!v)
        return 0;
    if (v->type == platform::ValueType::Int)
        return v->number;
    return std::strtoll(v->text.c_str(), nullptr, 10);
}

QString unscrambled(platform::Registry& reg, const std::string& key, std::string_view name) {
    // When `tryUnscrambleText` yields nothing, the cell shows an empty string.
    const auto plain = tryUnscrambleText(reg.readString(key, name));
    return plain ? QString::fromStdString(*plain) : QString();
}

struct LoginCounts {
    std::int64_t successful = 0, failed = 0;
};

LoginCounts loginCounts(platform::Registry& reg, const std::string& key) {
    // A count below 0 can only come from a damaged record; it counts as none.
    return {std::max<std::int64_t>(0, storedInt(reg, key, "SucessfulLogins")),
            std::max<std::int64_t>(0, storedInt(reg, key, "failedLogins"))};
}

SiteRow rowFrom(platform::Registry& reg, const QString& host) {
    const std::string key = hostKey(host.toStdString());
    const LoginCounts c = loginCounts(reg, key);
    // The percent drives both the text and the image. At most 50 gives image 1 (poor), above 50
    // gives 0.
    const int percent = availabilityPercent(c.successful, c.failed);
    return {host,
            unscrambled(reg, key, "port"),
            unscrambled(reg, key, "username"),
            QString::number(percent) + u'%',
            topSpeedText(storedInt(reg, key, "topSpeed")),
            percent <= 50 ? 1 : 0};
}

// Host falls through to the final return, so a column value not listed also sorts by host.
const QString& keyOf(const SiteRow& row, SiteColumn column) {
    switch (column) {
    case SiteColumn::Port:
        return row.port;
    case SiteColumn::Username:
        return row.username;
    case SiteColumn::Availability:
        return row.availability;
    case SiteColumn::TopSpeed:
        return row.topSpeed;
    case SiteColumn::Host:
        break;
    }
    return row.host;
}

} // namespace

int availabilityPercent(std::int64_t successful, std::int64_t failed) {
    // With 2 successful and 1 failed, 200 / 3 gives q = 66 and twice = 4 > 3, so 67. A total of
    // zero returns 0 before any division.
    const std::int64_t all = successful + failed;
    if (all <= 0)
        return 0;
    return static_cast<int>(roundedRatio(successful * 100, all));
}

QString topSpeedText(std::int64_t t) {
    constexpr std::int64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    // The thresholds are strict. Exactly 1048576 is not above `kMb`, so it shows as "1024 Kb/s".
    // 1536 gives q = 1 with twice = 1024 = d and q odd, so "2 Kb/s". Values 1..1024 show in b/s.
    if (t > kGb)
        return QString::number(roundedRatio(t, kGb)) + QStringLiteral(" Gb/s");
    if (t > kMb)
        return QString::number(roundedRatio(t, kMb)) + QStringLiteral(" Mb/s");
    if (t > kKb)
        return QString::number(roundedRatio(t, kKb)) + QStringLiteral(" Kb/s");
    if (t != 0)
        return QString::number(t) + QStringLiteral(" b/s");
    return QStringLiteral("N/A");
}

std::vector<SiteRow> loadSiteRows() {
    std::vector<SiteRow> rows;
    // One `Registry` serves every row. An error mid-loop keeps the rows already gathered.
    try {
        platform::Registry reg;
        for (const std::string& name : reg.subKeyNames(kConnectKey))
            rows.push_back(rowFrom(reg, QString::fromStdString(name)));
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site manager: ") + e.what());
    }
    return rows;
}

std::int32_t siteEncryption(const QString& host) {
    try {
        platform::Registry reg;
        const auto value = reg.readValue(hostKey(host.toStdString()), "Encryption");
        // Only an Int from WhenOffered through Off inclusive is returned. Anything else, including
        // an absent value, falls to WhenOffered.
        if (value && value->type == platform::ValueType::Int &&
            value->number >= Encryption::WhenOffered && value->number <= Encryption::Off)
            return value->number;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site encryption: ") + e.what());
    }
    return Encryption::WhenOffered;
}

ConnectProtocol siteProtocol(const QString& host) {
    ThostInfo info;
    // Encryption is read through its own guarded call first. `info.protocol` changes only when the
    // record holds `Protocol::Sftp`, and otherwise keeps `ThostInfo`'s default before
    // `protocolOfRecord` decides.
    info.encryption = siteEncryption(host);
    try {
        platform::Registry reg;
        const auto value = reg.readValue(hostKey(host.toStdString()), "Protocol");
        if (value && value->type == platform::ValueType::Int && value->number == Protocol::Sftp)
            info.protocol = Protocol::Sftp;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site protocol: ") + e.what());
    }
    return protocolOfRecord(info);
}

bool setSiteSftp(const QString& host, bool sftp) {
    try {
        platform::Registry reg;
        const std::string key = hostKey(host.toStdString());
        // Checking `keyExists` first keeps the write from creating a record for a host that has
        // none.
        if (!reg.keyExists(key))
            return false;
        reg.writeInt(key, "Protocol", sftp ? Protocol::Sftp : Protocol::Ftp);
        return true;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site protocol: ") + e.what());
        return false;
    }
}

bool setSiteEncryption(const QString& host, std::int32_t encryption) {
    try {
        platform::Registry reg;
        const std::string key = hostKey(host.toStdString());
        if (!reg.keyExists(key))
            return false;
        reg.writeInt(key, "Encryption", encryption);
        return true;
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site encryption: ") + e.what());
        return false;
    }
}

QString siteTip(const SiteRow& row) {
    LoginCounts c;
    QString folder;
    try {
        platform::Registry reg;
        const std::string key = hostKey(row.host.toStdString());
        // On a registry error the counts stay zero and the folder stays empty, so the tip is still
        // built from the row's own texts.
        c = loginCounts(reg, key);
        folder = unscrambled(reg, key, "initialDir");
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("site tip: ") + e.what());
    }
    const QString crlf = QStringLiteral("\r\n");
    // With 3 successful and 1 failed, the line reads "Availability: 75% (3/4)", each line ending
    // in CR LF.
    return QStringLiteral("Server: ") + row.host + crlf + QStringLiteral("Port: ") + row.port +
           crlf + QStringLiteral("Username: ") + row.username + crlf +
           QStringLiteral("Availability: ") + row.availability + QStringLiteral(" (") +
           QString::number(c.successful) + u'/' + QString::number(c.successful + c.failed) + u')' +
           crlf + QStringLiteral("Top speed: ") + row.topSpeed + crlf +
           QStringLiteral("Initial dir: ") +
           (folder.isEmpty() ? QStringLiteral("(default)") : folder) + crlf;
}

void sortSiteRows(std::vector<SiteRow>& rows, SiteColumn column, bool& sortAscending) {
    // The direction is copied before sorting and flipped afterwards, so two calls on the same
    // column give ascending, then descending.
    const bool ascending = sortAscending;
    // A stable sort gives what swapping neighbours gives, without its limits.
    std::stable_sort(rows.begin(), rows.end(), [&](const SiteRow& a, const SiteRow& b) {
        const int order = QString::localeAwareCompare(keyOf(a, column), keyOf(b, column));
        return ascending ? order < 0 : order > 0;
    });
    sortAscending = !sortAscending;
}

QString linkFileName(const QString& chosen) {
    // The size guard makes sure a full four-character suffix is compared. "a.TLK" is kept as it
    // is, while "tlk" becomes "tlk.tlk".
    if (chosen.size() > 3 && chosen.right(4).toLower() == QLatin1String(".tlk"))
        return chosen;
    return chosen + QStringLiteral(".tlk");
}

QString writeSiteLinkFile(const QString& path, const QString& host) {
    std::string text;
    try {
        platform::Registry reg;
        const std::string key = hostKey(host.toStdString());
        // Only the host is scrambled here. Port, username, password and initial folder are copied
        // as the record stores them.
        text = scrambleText(host.toStdString()) + "\r\n";
        text += reg.readString(key, "port") + "\r\n";
        text += reg.readString(key, "username") + "\r\n";
        // Other programs read these files, so the password stays in them, scrambled as ever,
        // wherever this program keeps it. A value that is not scrambled text goes as it is.
        std::string password = reg.readString(key, "password");
        // A stored password is used only when the record has no "password" string. An absent kept
        // password is scrambled as an empty string.
        if (password.empty()) {
            const auto kept = storedPassword(reg, key, passwordKeyOf(reg, host.toStdString(), key));
            password = scrambleText(kept.value_or(std::string()));
        }
        text += password + "\r\n";
        text += reg.readString(key, "initialDir") + "\r\n";
        // Five lines still mean FTP to every reader of these files, older ones included.
        if (siteProtocol(host) == ConnectProtocol::Sftp)
            text += scrambleText(std::string(protocolWord(ConnectProtocol::Sftp))) + "\r\n";
    } catch (const platform::RegistryError& e) {
        // A registry error is returned before any file is created.
        return QString::fromStdString(e.what());
    }
    // The file may hold a password: it is written owner-only into a private temporary file
    // and then put in place, so it is never readable by others, not even for a moment.
    const QFileInfo target(path);
    const QByteArray final = path.toLocal8Bit();
    // The temporary file sits in the target's folder so the rename replaces the target within one
    // filesystem. `mkstemp` fills in the XXXXXX and creates the file for the owner only.
    QByteArray temp =
        (target.absolutePath() + QStringLiteral("/.tandrel-link-XXXXXX")).toLocal8Bit();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const char* p = text.data();
    std::size_t left = text.size();
    int error = 0;
    // Partial writes advance the pointer, and EINTR retries the same chunk.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The first error is kept and later steps are skipped, but `close` always runs. The data is
    // synced before the rename makes it visible under the target name.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), final.constData()) != 0)
        error = errno;
    // On failure the temporary file is removed. The target is untouched because the rename is the
    // last step.
    if (error) {
        ::unlink(temp.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return {};
}

} // namespace tandrel::launcher
