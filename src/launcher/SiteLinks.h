#pragma once
// The site manager's decisions as plain functions: the rows drawn from the host records, their
// texts, sorting, and site link files.

#include "shared/ConnectProtocol.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tandrel::launcher {

struct SiteRow {
    QString host, port, username, availability, topSpeed;
    int image = 1; // 0 good availability, 1 poor
};

// Whole percent of successful logins, halves rounded to the even number; 0 without logins.
int availabilityPercent(std::int64_t successful, std::int64_t failed);
// "N Gb/s", "N Mb/s", "N Kb/s", "N b/s" without decimals (halves to even), or "N/A" for 0.
QString topSpeedText(std::int64_t bytesPerSecond);

// One row per host record below connect\, in the settings tree's order.
std::vector<SiteRow> loadSiteRows();

// The host's encryption choice (Encryption::WhenOffered, Required, Off): what its record
// holds, or WhenOffered when the record has none (a host from before TLS) or a value that
// means nothing.
std::int32_t siteEncryption(const QString& host);
// Stores the choice in the host's record, for its next connection. False when the record is
// gone or the settings tree cannot be written.
bool setSiteEncryption(const QString& host, std::int32_t encryption);

// What the host's record amounts to: SFTP when its "Protocol" says so, else FTP with TLS
// required or not, by its encryption.
ConnectProtocol siteProtocol(const QString& host);
// Stores SFTP or FTP in the record ("Protocol"); FTP's encryption stays as it is.
bool setSiteSftp(const QString& host, bool sftp);

// The six-line tip of a row, s and f read afresh from the record.
QString siteTip(const SiteRow& row);

enum class SiteColumn { Host, Port, Username, Availability, TopSpeed };
// Sorts by the column's text (locale-aware, case-sensitive): ascending while `sortAscending`
// is true, else descending; then flips it. Equal keys keep their order. No row limit.
void sortSiteRows(std::vector<SiteRow>& rows, SiteColumn column, bool& sortAscending);

// The chosen name with ".tlk" added unless it already ends in it (any case).
QString linkFileName(const QString& chosen);

// Writes the site link file of `host` (five scrambled lines, CR LF, and a sixth with the
// protocol's word for an SFTP site), owner-only, replacing an existing file. Returns "" or what
// went wrong.
QString writeSiteLinkFile(const QString& path, const QString& host);

} // namespace tandrel::launcher
