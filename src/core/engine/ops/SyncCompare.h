#pragma once
// Which copy of a file is newer. Both sides are read in one clock, minutes since 1970 in UTC:
// local file times are absolute, MDTM answers in UTC, and listing times are taken as UTC (what
// servers list unless told otherwise). Times are compared to the minute because a listing
// shows no seconds; equal minutes leave the decision to the sizes.

#include "core/engine/Listing.h"
#include "core/engine/Reply.h"
#include "shared/SyncItems.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

struct SyncFileFacts {
    bool exists = false;
    std::int64_t size = 0;
    // Unknown when the server listed only a year and has no MDTM: the sizes decide alone.
    std::optional<std::int64_t> minute;
};

// Download when the remote copy is newer (or the only one), upload when the local one is;
// None when both have the same minute and size, or no time and the same size, and for a
// local file that has no remote copy.
SyncAction compareSyncFile(const SyncFileFacts& local, const SyncFileFacts& remote);

// Seconds since 1970 of a listing's date and time read as UTC; nothing for a date without a
// time of day or with a month the parser did not understand.
std::optional<std::int64_t> listingSeconds(const ListingTime& time);
// "213 20240102030405" (fractions ignored) as seconds since 1970; nothing for other replies.
std::optional<std::int64_t> mdtmSeconds(const Reply& reply);
// Seconds since 1970 as MFMT wants them: "YYYYMMDDHHMMSS" in UTC.
std::string utcTimeText(std::int64_t seconds);

inline std::int64_t minuteOf(std::int64_t seconds) {
    return seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
}

} // namespace tandrel
