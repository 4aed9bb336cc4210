#include "core/engine/ListingParser.h"

#include "shared/Text.h"
#include "shared/Trace.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <utility>

namespace tandrel {

namespace {

constexpr std::size_t kTracedLineCap = ListingBuilder::kTracedLineCap;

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
bool readSize(std::string_view field, std::int64_t& value) {
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    return !field.empty() && ec == std::errc() && ptr == end && isDigit(field[0]);
}

std::int64_t sizeOf(std::string_view field) {
    std::int64_t value = 0;
    if (!readSize(field, value)) {
        debugTrace("ParseFTPListItem: size is not a number, taken as 0: " + clipped(field));
        return 0;
    }
    return value;
}

// A date or time column read as a number; -1 for anything but a few digits.
int numberOf(std::string_view field) {
    if (field.empty() || field.size() > 4)
        return -1;
    int value = 0;
    for (char c : field) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Columns a server garbled are kept as 0 rather than refusing an entry that is otherwise fine.
std::uint8_t smallField(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::int16_t yearField(int value) {
    return static_cast<std::int16_t>(std::clamp(value, 0, 9999));
}

// 1 to 12, or 0 for a name that is no month. Every Unix line has one: the three letters are
// folded into one number and compared at once.
int monthNumber(std::string_view name) {
    if (name.size() != 3)
        return 0;
    constexpr auto key = [](char a, char b, char c) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(asciiLower(a))) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(asciiLower(b))) << 8 |
               static_cast<unsigned char>(asciiLower(c));
    };
    switch (key(name[0], name[1], name[2])) {
    case key('j', 'a', 'n'): return 1;
    case key('f', 'e', 'b'): return 2;
    case key('m', 'a', 'r'): return 3;
    case key('a', 'p', 'r'): return 4;
    case key('m', 'a', 'y'): return 5;
    case key('j', 'u', 'n'): return 6;
    case key('j', 'u', 'l'): return 7;
    case key('a', 'u', 'g'): return 8;
    case key('s', 'e', 'p'): return 9;
    case key('o', 'c', 't'): return 10;
    case key('n', 'o', 'v'): return 11;
    case key('d', 'e', 'c'): return 12;
    default: return 0;
    }
}

struct Fields {
    std::string_view name;
    std::string_view linkTarget;
    std::string_view sizeField;   // empty for folders of the DOS layout
    std::string_view permissions; // ten characters
    ListingTime time;
};

// "MM-DD-YY  HH:MMxx  <DIR>|size  name", columns at fixed places.
bool dosFields(std::string_view line, Fields& f) {
    const std::string_view t = trimBlanks(line);
    const std::size_t shift = isDosLineWithFourDigitYear(t) ? 2 : 0;
    if (t.size() < 18 + shift)
        return false;
    const int year = numberOf(part(t, 6, 2 + shift));
    f.time.year = yearField(year < 0 || shift ? year : 2000 + year);
    f.time.month = smallField(numberOf(part(t, 0, 2)));
    f.time.day = smallField(numberOf(part(t, 3, 2)));
    const std::size_t timeAt = 10 + shift;
    const int hour = numberOf(part(t, timeAt, 2));
    // PM hours gain 12, except noon's 12; AM hours, 12 included, are taken as listed.
    const bool afternoon = !equalsIgnoringCase(part(t, timeAt + 5, 2), "am");
    f.time.hour = smallField(afternoon && hour >= 0 && hour != 12 ? hour + 12 : hour);
    f.time.minute = smallField(numberOf(part(t, timeAt + 3, 2)));

    const std::string_view rest = trimBlanks(part(t, 17 + shift));
    const std::size_t blank = findBlank(rest);
    if (blank == std::string_view::npos)
        return false; // no name
    f.name = trimBlanks(rest.substr(blank));
    const std::string_view sizeField = rest.substr(0, blank);
    const bool folder = equalsIgnoringCase(sizeField, "<dir>");
    f.sizeField = folder ? std::string_view() : sizeField;
    f.permissions = folder ? "drwxrwxrwx" : "-rwxrwxrwx";
    return true;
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

constexpr int twoDigits(const char* at) {
    return (at[0] - '0') * 10 + (at[1] - '0');
}

// "Mon DD HH:MM" or "Mon DD  YYYY", the twelve characters of a Unix line's date.
void unixDate(std::string_view dateField, int currentYear, ListingTime& time) {
    time.month = smallField(monthNumber(dateField.substr(0, 3)));
    const std::string_view dayAndMore = trimBlanks(dateField.substr(3));
    const std::size_t blank = findBlank(dayAndMore);
    time.day = smallField(numberOf(trimBlanks(dayAndMore.substr(0, blank))));
    const std::string_view yearOrTime =
        blank == std::string_view::npos ? std::string_view() : trimBlanks(dayAndMore.substr(blank));
    if (const std::size_t colon = yearOrTime.find(':'); colon != std::string_view::npos) {
        time.year = yearField(currentYear);
        time.hour = smallField(numberOf(yearOrTime.substr(0, colon)));
        time.minute = smallField(numberOf(yearOrTime.substr(colon + 1)));
    } else {
        time.year = yearField(numberOf(yearOrTime.substr(0, 4)));
        time.timeKnown = false;
    }
}

// "perms links owner group size Mon DD HH:MM|YYYY name".
bool unixFields(std::string_view line, int currentYear, Fields& f) {
    const std::string_view t = trimBlanks(line);
    if (t.size() < 10)
        return false;
    f.permissions = t.substr(0, 10);
    std::string_view rest = trimBlanks(t.substr(10));
    std::string_view group;
    if (!dropWord(rest) || !dropWord(rest) || !dropWord(rest, &group))
        return false;
    std::string_view sizeField;
    std::string_view afterSize = rest;
    if (!dropWord(afterSize, &sizeField))
        return false;
    // Some servers leave out the group column; then a month stands where the size should be
    // and the size went into the group's place. Only a field that could never be a size is
    // read this way, so well-formed lines are untouched.
    if (!allDigits(sizeField) && monthNumber(sizeField) != 0 && allDigits(group)) {
        sizeField = group;
        afterSize = rest;
    }
    rest = afterSize;
    if (rest.size() <= 12)
        return false; // no name after the date
    f.sizeField = sizeField;
    f.name = trimBlanks(rest.substr(12));
    unixDate(rest.substr(0, 12), currentYear, f.time);
    return true;
}

// The date with its columns where ls puts them, the day padded with a blank, read where they
// stand; false for any other shape. Makes the same fields as unixDate.
bool unixDateInColumns(std::string_view dateField, int currentYear, ListingTime& time) {
    const char* d = dateField.data();
    if (dateField.size() != 12 || d[3] != ' ' || !(d[4] == ' ' || isDigit(d[4])) ||
        !isDigit(d[5]) || d[6] != ' ')
        return false;
    const int day = d[4] == ' ' ? d[5] - '0' : twoDigits(d + 4);
    if (isDigit(d[7]) && isDigit(d[8]) && d[9] == ':' && isDigit(d[10]) && isDigit(d[11])) {
        time.year = yearField(currentYear);
        time.hour = smallField(twoDigits(d + 7));
        time.minute = smallField(twoDigits(d + 10));
    } else if (d[7] == ' ' && isDigit(d[8]) && isDigit(d[9]) && isDigit(d[10]) &&
               isDigit(d[11])) {
        time.year = yearField(twoDigits(d + 8) * 100 + twoDigits(d + 10));
        time.timeKnown = false;
    } else {
        return false;
    }
    time.month = smallField(monthNumber(dateField.substr(0, 3)));
    time.day = smallField(day);
    return true;
}

// The line nearly every Unix server sends, read in one pass: a mode of ten characters without a
// blank, then links, owner, group and a size of digits apart by blanks, the date and a name, and
// no blank at either end. It makes the same fields as layoutOf and unixFields would;
// any other line is left to them (false), so this only has to be right about the lines it takes.
bool usualUnixFields(std::string_view line, int currentYear, Fields& f) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // A digit first could be a DOS date; a blank at either end would be trimmed away.
    if (line.size() < 24 || isDigit(begin[0]) || isBlank(end[-1]))
        return false;
    for (const char* c = begin; c < begin + 10; ++c)
        if (isBlank(*c))
            return false;
    const char* at = begin + 10;
    std::string_view column;
    for (int n = 0; n < 4; ++n) { // links, owner, group, size
        while (at < end && isBlank(*at))
            ++at;
        const char* from = at;
        while (at < end && !isBlank(*at))
            ++at;
        if (at == end)
            return false; // the line ends inside the columns
        column = std::string_view(from, static_cast<std::size_t>(at - from));
    }
    if (!allDigits(column))
        return false; // the group may be missing: the long way knows that case
    while (isBlank(*at))
        ++at; // stops at the last character at the latest, which is no blank
    const std::string_view rest(at, static_cast<std::size_t>(end - at));
    if (rest.size() <= 12)
        return false;
    f.permissions = line.substr(0, 10);
    f.sizeField = column;
    f.name = trimBlanks(rest.substr(12));
    if (!unixDateInColumns(rest.substr(0, 12), currentYear, f.time))
        unixDate(rest.substr(0, 12), currentYear, f.time);
    return true;
}

EntryKind kindOf(char typeLetter) {
    switch (asciiLower(typeLetter)) {
    case 'd':
        return EntryKind::Folder;
    case 'l':
        return EntryKind::Link;
    default:
        return EntryKind::File;
    }
}

enum class LineKind { Entry, NotAnEntry, TooShort };

// What a line of a LIST reply is, and the fields of an entry's line. Traces nothing and
// allocates nothing: the fields point into the line.
LineKind readLine(std::string_view line, int currentYear, Fields& f, bool quick = true) {
    if (!quick || !usualUnixFields(line, currentYear, f)) {
        const Layout layout = layoutOf(line);
        if (layout == Layout::NotAnEntry)
            return LineKind::NotAnEntry;
        const bool read =
            layout == Layout::Dos ? dosFields(line, f) : unixFields(line, currentYear, f);
        if (!read || f.name.empty())
            return LineKind::TooShort;
    }
    if (kindOf(f.permissions[0]) == EntryKind::Link) {
        if (const std::size_t arrow = f.name.find(" -> "); arrow != std::string_view::npos) {
            f.linkTarget = f.name.substr(arrow + 4);
            f.name = f.name.substr(0, arrow);
        }
    }
    if (f.name == "." || f.name == "..")
        return LineKind::NotAnEntry;
    return LineKind::Entry;
}

void fillRow(const Fields& f, std::int64_t size, ListingRow& row) {
    std::copy_n(f.permissions.data(), row.permissions.size(), row.permissions.begin());
    row.kind = kindOf(row.permissions[0]);
    row.size = size;
    row.time = f.time;
    row.name.assign(f.name);
    if (!f.linkTarget.empty())
        row.linkTarget.assign(f.linkTarget);
}

// Traces the line, then what was wrong with it, if anything.
std::optional<ListingRow> parseLine(std::string_view line, int currentYear, LineTrace trace,
                                    bool quick = true) {
    if (trace != LineTrace::Off) {
        if (line.size() <= kTracedLineCap)
            Trace::instance().addDebug(ListingBuilder::kParsedTrace, line);
        else
            debugTrace("ParseFTPListItem: " + clipped(line));
    }
    Fields f;
    const LineKind kind = readLine(line, currentYear, f, quick);
    if (kind == LineKind::TooShort)
        traceRefused("line too short, ignored", line);
    if (kind != LineKind::Entry)
        return std::nullopt;
    ListingRow row;
    fillRow(f, f.sizeField.empty() ? 0 : sizeOf(f.sizeField), row);
    return row;
}

} // namespace

bool isDirectoryLine(std::string_view line) {
    if (!line.empty() && (line[0] == 'd' || line[0] == 'D'))
        return true;
    return dashesOfDosDate(line) && (blankInFirstTen(line) || isDosLineWithFourDigitYear(line)) &&
           line.find("<DIR>") != std::string_view::npos;
}

std::optional<ListingRow> ParseFTPListItem(std::string_view line, int currentYear,
                                           LineTrace trace) {
    return parseLine(line, currentYear, trace);
}

std::optional<ListingRow> ParseFTPListItem(std::string_view line) {
    return ParseFTPListItem(line, currentLocalYear());
}

namespace listing_detail {

bool readsInOnePass(std::string_view line) {
    Fields f;
    return usualUnixFields(line, 2000, f);
}

std::optional<ListingRow> parseWithoutOnePass(std::string_view line, int currentYear) {
    return parseLine(line, currentYear, LineTrace::Off, false);
}

} // namespace listing_detail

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
    listing.reserve(folderLines.size() + fileLines.size());
    for (const std::vector<std::string>* group : {&folderLines, &fileLines}) {
        for (const std::string& line : *group) {
            if (stop && stop())
                break;
            if (auto row = parseLine(line, currentYear, trace))
                listing.add(std::move(*row), trace);
        }
    }
    return listing;
}

ListingBuilder::ListingBuilder(int currentYear, LineTrace trace)
    : year_(currentYear), trace_(trace) {}

void ListingBuilder::addLine(std::string_view line) {
    const bool folder = isDirectoryLine(line);
    Fields f;
    std::int64_t size = 0;
    if (readLine(line, year_, f) != LineKind::Entry ||
        (!f.sizeField.empty() && !readSize(f.sizeField, size)) || line.size() > kTracedLineCap) {
        // Lines that are no entries, or have something to say about themselves, go the way of a
        // single line, which traces it all in its order. They are few.
        if (std::optional<ListingRow> row = parseLine(line, year_, trace_)) {
            if (trace_ != LineTrace::Off)
                debugTrace(kAddedTrace);
            if (!folder)
                files_.addToTotals(*row);
            (folder ? folders_ : files_.rows_).push_back(std::move(*row));
        }
        return;
    }
    // The usual entry: filled where it stays, and its two trace lines go in together.
    ListingRow& row = (folder ? folders_ : files_.rows_).emplace_back();
    fillRow(f, size, row);
    if (!folder)
        files_.addToTotals(row);
    if (trace_ == LineTrace::On)
        Trace::instance().addDebug(kParsedTrace, line, kAddedTrace);
}

Listing ListingBuilder::finish(const std::function<bool()>& stop) {
    std::vector<ListingRow> folders = std::exchange(folders_, {});
    Listing listing = std::exchange(files_, Listing{});
    if (!folders.empty() && stop && stop())
        folders.clear();
    if (!listing.empty() && stop && stop())
        listing = Listing{};
    listing.putFirst(std::move(folders));
    return listing;
}

} // namespace tandrel
