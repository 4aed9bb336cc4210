#include "core/engine/Listing.h"

#include "shared/Formatting.h"
#include "shared/Permissions.h"
#include "shared/ShellLookup.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tandrel {

namespace {

using TypeCache = std::unordered_map<std::string, std::string>;

// A hostile server may send one line of any length; the trace keeps a bounded number of lines,
// not of bytes.
constexpr std::size_t kTracedLineCap = 1024;

std::string clipped(std::string_view line) {
    if (line.size() <= kTracedLineCap)
        return std::string(line);
    return std::string(line.substr(0, kTracedLineCap)) + " ... (" + std::to_string(line.size()) +
           " bytes)";
}

void traceRefused(std::string_view why, std::string_view line) {
    debugTrace("ParseFTPListItem: " + std::string(why) + ": " + clipped(line));
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

std::size_t findBlank(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (isBlank(s[i]))
            return i;
    return std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Substring that is empty or short instead of throwing when the line is too short.
std::string_view part(std::string_view s, std::size_t from,
                      std::size_t count = std::string_view::npos) {
    return from >= s.size() ? std::string_view() : s.substr(from, count);
}

// IIS can be set to print four-digit years ("05-06-2004  02:15PM ..."). Such a line has no
// blank in its first ten characters and would pass for a Unix line, turning into a row of
// garbage; every later column simply sits two characters further right.
bool isDosLineWithFourDigitYear(std::string_view line) {
    if (line.size() < 10 || (line.size() > 10 && !isBlank(line[10])))
        return false;
    if (line[2] != '-' || line[5] != '-')
        return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isDigit(line[i]))
            return false;
    return true;
}

bool dashesOfDosDate(std::string_view line) {
    return line.size() > 5 && line[2] == '-' && line[5] == '-';
}

bool blankInFirstTen(std::string_view line) {
    return findBlank(line.substr(0, std::min<std::size_t>(10, line.size()))) !=
           std::string_view::npos;
}

enum class Layout { NotAnEntry, Dos, Unix };

Layout layoutOf(std::string_view line) {
    if (isDosLineWithFourDigitYear(line))
        return Layout::Dos;
    if (blankInFirstTen(line))
        return dashesOfDosDate(line) ? Layout::Dos : Layout::NotAnEntry;
    return Layout::Unix;
}

// Sizes beyond the signed range are no real file's and would not survive the signed sizes
// and offsets of the transfers, so they count as "not a number" like any other garbage.
std::uint64_t sizeOf(std::string_view field) {
    std::uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (field.empty() || ec != std::errc() || ptr != end ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        debugTrace("ParseFTPListItem: size is not a number, taken as 0: " + clipped(field));
        return 0;
    }
    return value;
}

std::string fourDigits(int year) {
    std::string digits = std::to_string(year < 0 ? 0 : year);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

std::string_view monthNumber(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kMonths[] = {
        {"jan", "01"}, {"feb", "02"}, {"mar", "03"}, {"apr", "04"}, {"may", "05"}, {"jun", "06"},
        {"jul", "07"}, {"aug", "08"}, {"sep", "09"}, {"oct", "10"}, {"nov", "11"}, {"dec", "12"},
    };
    for (const auto& [text, number] : kMonths)
        if (equalsIgnoringCase(name, text))
            return number;
    return {};
}

struct Fields {
    std::string_view name;
    std::string_view sizeField; // empty for folders of the DOS layout
    std::string permissions;
    std::string date;
};

// "MM-DD-YY  HH:MMxx  <DIR>|size  name", columns at fixed places.
std::optional<Fields> dosFields(std::string_view line) {
    const std::string_view t = trimBlanks(line);
    const std::size_t shift = isDosLineWithFourDigitYear(t) ? 2 : 0;
    if (t.size() < 18 + shift)
        return std::nullopt;
    const std::string_view year = part(t, 6, 2 + shift);
    const std::size_t timeAt = 10 + shift;
    const std::string_view hour = part(t, timeAt, 2);
    const std::string_view minutes = part(t, timeAt + 2, 3); // with its ":"
    std::string time;
    if (equalsIgnoringCase(part(t, timeAt + 5, 2), "am"))
        time = std::string(part(t, timeAt, 5));
    else if (hour == "12" || !allDigits(hour)) // a garbled hour is shown as sent
        time = std::string(hour) + std::string(minutes);
    else
        time = std::to_string((hour[0] - '0') * 10 + (hour[1] - '0') + 12) + std::string(minutes);

    const std::string_view rest = trimBlanks(part(t, 17 + shift));
    const std::size_t blank = findBlank(rest);
    if (blank == std::string_view::npos)
        return std::nullopt; // no name
    Fields f;
    f.name = trimBlanks(rest.substr(blank));
    const std::string_view sizeField = rest.substr(0, blank);
    const bool folder = equalsIgnoringCase(sizeField, "<dir>");
    f.sizeField = folder ? std::string_view() : sizeField;
    f.permissions = folder ? "drwxrwxrwx" : "-rwxrwxrwx";
    f.date = (shift ? std::string(year) : "20" + std::string(year)) + "-" +
             std::string(part(t, 0, 2)) + "-" + std::string(part(t, 3, 2)) + " " + time;
    return f;
}

// Drops the first word of `rest` and the blanks after it; false when there is no second word.
bool dropWord(std::string_view& rest, std::string_view* word = nullptr) {
    const std::size_t blank = findBlank(rest);
    if (blank == std::string_view::npos)
        return false;
    if (word)
        *word = rest.substr(0, blank);
    rest = trimBlanks(rest.substr(blank));
    return true;
}

// "perms links owner group size Mon DD HH:MM|YYYY name".
std::optional<Fields> unixFields(std::string_view line, int currentYear) {
    const std::string_view t = trimBlanks(line);
    if (t.size() < 10)
        return std::nullopt;
    Fields f;
    f.permissions = std::string(t.substr(0, 10));
    std::string_view rest = trimBlanks(t.substr(10));
    std::string_view group;
    if (!dropWord(rest) || !dropWord(rest) || !dropWord(rest, &group))
        return std::nullopt;
    std::string_view sizeField;
    std::string_view afterSize = rest;
    if (!dropWord(afterSize, &sizeField))
        return std::nullopt;
    // Some servers leave out the group column; then a month stands where the size should be
    // and the size went into the group's place. Only a field that could never be a size is
    // read this way, so well-formed lines are untouched.
    if (!allDigits(sizeField) && !monthNumber(sizeField).empty() && allDigits(group)) {
        sizeField = group;
        afterSize = rest;
    }
    rest = afterSize;
    if (rest.size() <= 12)
        return std::nullopt; // no name after the date
    f.sizeField = sizeField;
    f.name = trimBlanks(rest.substr(12));

    const std::string_view dateField = rest.substr(0, 12);
    const std::string_view month = monthNumber(dateField.substr(0, 3));
    std::string_view dayAndMore = trimBlanks(dateField.substr(3));
    const std::size_t blank = findBlank(dayAndMore);
    std::string day(trimBlanks(dayAndMore.substr(0, blank)));
    if (day.size() == 1)
        day.insert(0, 1, '0');
    const std::string_view yearOrTime =
        blank == std::string_view::npos ? std::string_view() : trimBlanks(dayAndMore.substr(blank));
    std::string year;
    std::string time;
    if (const std::size_t colon = yearOrTime.find(':'); colon != std::string_view::npos) {
        year = fourDigits(currentYear);
        time = std::string(yearOrTime.substr(0, colon));
        if (time.size() == 1)
            time.insert(0, 1, '0');
        time += ':';
        time += yearOrTime.substr(colon + 1);
    } else {
        year = std::string(yearOrTime.substr(0, 4));
        time = "12.00";
    }
    f.date = year + "-" + std::string(month) + "-" + day + " " + time;
    return f;
}

std::string typeOf(const Fields& f, TypeCache* cache) {
    if (isDirectoryEntry(f.permissions))
        return "File Folder";
    if (isLinkEntry(f.permissions))
        return "Shortcut";
    const std::size_t dot = f.name.rfind('.');
    if (dot == std::string_view::npos)
        return "Unknown";
    const std::string_view ext = f.name.substr(dot);
    if (!cache)
        return getFileTypeDescription(ext);
    // The desktop's type database is asked once per extension, not once per row.
    auto [it, inserted] = cache->try_emplace(std::string(ext));
    if (inserted)
        it->second = getFileTypeDescription(ext);
    return it->second;
}

std::optional<ListingRow> parseLine(std::string_view line, int currentYear, LineTrace trace,
                                    TypeCache* cache) {
    if (trace == LineTrace::On)
        debugTrace("ParseFTPListItem: " + clipped(line));
    const Layout layout = layoutOf(line);
    if (layout == Layout::NotAnEntry)
        return std::nullopt;
    std::optional<Fields> f =
        layout == Layout::Dos ? dosFields(line) : unixFields(line, currentYear);
    if (!f || f->name.empty()) {
        traceRefused("line too short, ignored", line);
        return std::nullopt;
    }
    if (f->name == "." || f->name == "..")
        return std::nullopt;
    ListingRow row;
    row.bytes = f->sizeField.empty() ? 0 : sizeOf(f->sizeField);
    row.size = groupThousands(static_cast<std::int64_t>(row.bytes));
    row.type = typeOf(*f, cache);
    row.name = std::string(f->name);
    row.date = std::move(f->date);
    row.permissions = std::move(f->permissions);
    return row;
}

} // namespace

void Listing::add(ListingRow row, LineTrace trace) {
    if (trace == LineTrace::On)
        debugTrace("AddFTPListItem");
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - totalSize_;
    totalSize_ += row.bytes < room ? row.bytes : room;
    byLowerName_.try_emplace(toLowerAscii(row.name), count());
    rows_.push_back(std::move(row));
}

const ListingRow& Listing::row(int index) const {
    if (index < 0 || index >= count())
        throw std::out_of_range("listing row " + std::to_string(index));
    return rows_[static_cast<std::size_t>(index)];
}

int Listing::getDirListID(std::string_view name) const {
    const auto it = byLowerName_.find(toLowerAscii(name));
    return it == byLowerName_.end() ? -1 : it->second;
}

bool Listing::isFolder(int index) const {
    return index >= 0 && index < count() &&
           isDirectoryEntry(rows_[static_cast<std::size_t>(index)].permissions);
}

bool Listing::isLink(int index) const {
    return index >= 0 && index < count() &&
           isLinkEntry(rows_[static_cast<std::size_t>(index)].permissions);
}

bool isDirectoryLine(std::string_view line) {
    if ((blankInFirstTen(line) || isDosLineWithFourDigitYear(line)) && dashesOfDosDate(line) &&
        line.find("<DIR>") != std::string_view::npos)
        return true;
    return !line.empty() && (line[0] == 'd' || line[0] == 'D');
}

std::optional<ListingRow> ParseFTPListItem(std::string_view line, int currentYear,
                                           LineTrace trace) {
    return parseLine(line, currentYear, trace, nullptr);
}

std::optional<ListingRow> ParseFTPListItem(std::string_view line) {
    return ParseFTPListItem(line, currentLocalYear());
}

int currentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

Listing buildListing(const std::vector<std::string>& folderLines,
                     const std::vector<std::string>& fileLines, int currentYear,
                     const std::function<bool()>& stop, LineTrace trace) {
    Listing listing;
    TypeCache types;
    for (const std::vector<std::string>* group : {&folderLines, &fileLines}) {
        for (const std::string& line : *group) {
            if (stop && stop())
                break;
            if (auto row = parseLine(line, currentYear, trace, &types))
                listing.add(std::move(*row), trace);
        }
    }
    return listing;
}

} // namespace tandrel
