/*
 * Converts listing times and MDTM replies into seconds since 1970 in UTC, formats such seconds for
 * MFMT, and picks which side of a file to copy. Dates and clock values are checked for range
 * before they become seconds. compareSyncFile weighs existence first, then minutes, then sizes.
 */
#include "core/engine/ops/SyncCompare.h"

#include <chrono>
#include <cstdio>

namespace tandrel {

namespace {

std::optional<std::int64_t> utcSeconds(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    const year_month_day date{year{y}, month{mo}, day{d}};
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return std::nullopt;
    // sys_days counts whole days since 1970: 2024-01-02 03:04:05 gives 19724 * 86400 + 11045. A
    // seconds value of 60 is let through.
    return sys_days{date}.time_since_epoch().count() * 86400LL + h * 3600LL + mi * 60LL + s;
}

} // namespace

SyncAction compareSyncFile(const SyncFileFacts& local, const SyncFileFacts& remote) {
    // The remote side leads: a file only here is not the synchronisation's business.
    if (!remote.exists)
        return SyncAction::None;
    if (!local.exists)
        return SyncAction::Download;
    // Times decide only when both sides have one and they differ. An equal or unknown minute falls
    // through to the sizes.
    if (local.minute && remote.minute && *local.minute != *remote.minute)
        return *local.minute < *remote.minute ? SyncAction::Download : SyncAction::Upload;
    if (local.size != remote.size)
        return local.size < remote.size ? SyncAction::Download : SyncAction::Upload;
    return SyncAction::None;
}

std::optional<std::int64_t> listingSeconds(const ListingTime& time) {
    if (!time.timeKnown || time.month == 0)
        return std::nullopt;
    return utcSeconds(time.year, time.month, time.day, time.hour, time.minute, 0);
}

std::optional<std::int64_t> mdtmSeconds(const Reply& reply) {
    if (!reply.is(213) || reply.lines.empty())
        return std::nullopt;
    const std::string& line = reply.lines.back();
    if (line.size() < 18)
        return std::nullopt;
    // Skips "213 " and takes fourteen characters. Checking that they are all digits also keeps
    // stoi from throwing. Anything after them, such as fractions, is ignored.
    const std::string digits = line.substr(4, 14);
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    auto field = [&](std::size_t at, std::size_t n) { return std::stoi(digits.substr(at, n)); };
    return utcSeconds(field(0, 4), static_cast<unsigned>(field(4, 2)),
                      static_cast<unsigned>(field(6, 2)), field(8, 2), field(10, 2), field(12, 2));
}

std::string utcTimeText(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds{seconds}};
    // floor rather than truncation keeps times before 1970 on the right day, so the clock part
    // stays between 0 and 86399 seconds.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace tandrel
