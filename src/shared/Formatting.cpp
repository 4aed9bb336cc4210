#include "shared/Formatting.h"

#include "shared/ConversionError.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace tandrel {

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;

// to_chars ignores the C locale, which Qt sets from the environment: sizes and speeds read
// "1.50 Kb" in every session, never "1,50 Kb".
std::string twoDecimals(double v) {
    std::array<char, 400> buf{}; // room for any finite double in fixed notation
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 2);
    return std::string(buf.data(), res.ptr);
}

void appendPart(std::string& out, std::int64_t count, const char* unit) {
    if (count == 0)
        return;
    if (!out.empty())
        out += ", ";
    out += std::to_string(count);
    out += ' ';
    out += unit;
    if (count != 1)
        out += 's';
}

} // namespace

Tick tickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string formatSize(std::int64_t bytes) {
    const auto b = static_cast<double>(bytes);
    if (bytes > kGiB)
        return twoDecimals(b / kKiB / kKiB / kKiB) + " Gb";
    if (bytes > kMiB)
        return twoDecimals(b / kKiB / kKiB) + " Mb";
    if (bytes > kKiB)
        return twoDecimals(b / kKiB) + " Kb";
    return std::to_string(bytes) + " bytes";
}

std::string formatSpeed(double bytesPerSecond) {
    if (bytesPerSecond > static_cast<double>(kMiB))
        return twoDecimals(bytesPerSecond / kKiB / kKiB) + " Mb/s";
    if (bytesPerSecond > static_cast<double>(kKiB))
        return twoDecimals(bytesPerSecond / kKiB) + " Kb/s";
    return twoDecimals(bytesPerSecond) + " bytes/s";
}

double getBytesPerSecond(Tick start, std::int64_t done) {
    return getBytesPerSecond(start, done, tickCount());
}

double getBytesPerSecond(Tick start, std::int64_t done, Tick now) {
    const std::int64_t seconds = (now - start) / 1000;
    if (seconds <= 0)
        return 0.0;
    return static_cast<double>(done) / static_cast<double>(seconds);
}

std::string formatTimeLeft(std::int64_t done, std::int64_t total, Tick start) {
    return formatTimeLeft(done, total, start, tickCount());
}

std::string formatTimeLeft(std::int64_t done, std::int64_t total, Tick start, Tick now) {
    const double speed = getBytesPerSecond(start, done, now);
    if (speed == 0.0)
        return {};
    // rint rounds halves to even in the default rounding mode: 2.5 s left shows as 2 seconds.
    const double left = std::rint(static_cast<double>(total - done) / speed);
    // A server that sends more than it announced would otherwise give negative parts.
    if (!(left > 0.0))
        return {};
    if (left >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return {};
    return formatDuration(static_cast<std::int64_t>(left));
}

std::string formatDuration(std::int64_t seconds) {
    std::string out;
    appendPart(out, seconds / 86400, "day");
    appendPart(out, (seconds % 86400) / 3600, "hour");
    appendPart(out, (seconds % 3600) / 60, "minute");
    appendPart(out, seconds % 60, "second");
    return out;
}

std::string groupThousands(std::int64_t n) {
    const std::string digits = std::to_string(n);
    const std::size_t sign = (n < 0) ? 1 : 0;
    const std::size_t count = digits.size() - sign;
    std::string out = digits.substr(0, sign);
    // The sign travels with the leftmost group so that spacedStrToInt reads the text back.
    std::size_t first = count % 3 == 0 ? 3 : count % 3;
    for (std::size_t pos = sign; pos < digits.size();) {
        out.append(digits, pos, first);
        out += ' ';
        pos += first;
        first = 3;
    }
    return out;
}

std::int64_t spacedStrToInt(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            compact += c;
    std::string_view digits = compact;
    // Accept an explicit "+" like the "-", but not both.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end)
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

} // namespace tandrel
