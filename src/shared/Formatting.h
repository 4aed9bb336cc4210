#pragma once
// Number and time texts shown in listings, progress windows and properties.

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

// Milliseconds of a monotonic clock; only differences between two ticks mean anything.
using Tick = std::int64_t;
Tick tickCount();

// "1024 bytes", "1.50 Kb", "3.20 Mb", "1.00 Gb". Always "." as decimal mark, whatever the locale.
std::string formatSize(std::int64_t bytes);
// "512.00 bytes/s", "1.50 Kb/s", "2.00 Mb/s".
std::string formatSpeed(double bytesPerSecond);

// Average speed since `start`; 0 until a whole second has passed.
double getBytesPerSecond(Tick start, std::int64_t done);
double getBytesPerSecond(Tick start, std::int64_t done, Tick now);

// "2 hours, 1 minute, 5 seconds"; empty while nothing can be estimated.
std::string formatTimeLeft(std::int64_t done, std::int64_t total, Tick start);
std::string formatTimeLeft(std::int64_t done, std::int64_t total, Tick start, Tick now);
// The text part of formatTimeLeft: days, hours, minutes and seconds that are not 0.
std::string formatDuration(std::int64_t seconds);

// Digit groups of three, each followed by one blank: 1234567 gives "1 234 567 ".
std::string groupThousands(std::int64_t n);
// Reads back a groupThousands text (any blanks are ignored). Throws ConversionError.
std::int64_t spacedStrToInt(std::string_view text);

} // namespace tandrel
