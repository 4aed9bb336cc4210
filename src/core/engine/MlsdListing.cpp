/*
 * Turns the lines of an MLSD reply into Listing rows. Each line is split at its first blank into a
 * fact list and a name. The facts are read one by one into a ListingRow, and the permission
 * characters are chosen only after all facts are read. isMlsdFolderLine lets the caller sort lines
 * into a folder group and a file group as they arrive, and buildMlsdListing parses the folder
 * group first. The small helpers compare text case-insensitively against lower-case text and read
 * numbers that must fill their whole text.
 */
#include "core/engine/MlsdListing.h"

#include "shared/Text.h"

#include <charconv>

namespace tandrel {

namespace {

// Only `text` is lowered, so `lower` must already be all lower case; an upper-case letter in it
// can never match.
bool equalsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (asciiLower(text[i]) != lower[i])
            return false;
    return true;
}

bool startsLower(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() && equalsLower(text.substr(0, lower.size()), lower);
}

// from_chars must consume every character, so "12x", an empty text, a leading '+' or a blank all
// fail; a signed T still accepts a leading minus.
template <typename T> bool number(std::string_view text, T& out) {
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "YYYYMMDDHHMMSS" with optional ".sss" (RFC 3659 time-val, always UTC).
std::optional<ListingTime> timeOf(std::string_view v) {
    // Only the first 14 characters are read, so a ".sss" fraction or anything else after them is
    // ignored.
    if (v.size() < 14)
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(v.substr(0, 4), year) || !number(v.substr(4, 2), month) ||
        !number(v.substr(6, 2), day) || !number(v.substr(8, 2), hour) ||
        !number(v.substr(10, 2), minute) || !number(v.substr(12, 2), second))
        return std::nullopt;
    // The range check is loose: day 31 passes for any month, and second 60 is allowed for a leap
    // second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    ListingTime t;
    t.year = static_cast<std::int16_t>(year);
    t.month = static_cast<std::uint8_t>(month);
    t.day = static_cast<std::uint8_t>(day);
    t.hour = static_cast<std::uint8_t>(hour);
    t.minute = static_cast<std::uint8_t>(minute);
    t.second = static_cast<std::uint8_t>(second);
    t.utc = true;
    return t;
}

char typeLetter(EntryKind kind) {
    return kind == EntryKind::Folder ? 'd' : kind == EntryKind::Link ? 'l' : '-';
}

// The perm fact says what this login may do, not what the mode bits are: only the owner's
// triplet can be inferred, the others are shown as unknown-but-denied.
std::array<char, 10> permCharacters(std::string_view perm, EntryKind kind) {
    // Looks for a perm letter in either case; the lambda captures `perm` by reference and is used
    // only within this call.
    auto has = [&](char c) {
        for (char p : perm)
            if (asciiLower(p) == c)
                return true;
        return false;
    };
    std::array<char, 10> m;
    // The group and other triplets stay '-', since perm only describes this login's rights.
    m.fill('-');
    m[0] = typeLetter(kind);
    if (kind == EntryKind::Folder) {
        // For a folder, 'l' (list) gives read, any of 'c', 'm' or 'p' (create, make folder, purge)
        // gives write, and 'e' (enter) gives execute.
        m[1] = has('l') ? 'r' : '-';
        m[2] = has('c') || has('m') || has('p') ? 'w' : '-';
        m[3] = has('e') ? 'x' : '-';
    } else {
        // For anything else, 'r' (retrieve) gives read and 'w' or 'a' (store, append) gives write;
        // the execute column stays '-' because perm has no letter for it.
        m[1] = has('r') ? 'r' : '-';
        m[2] = has('w') || has('a') ? 'w' : '-';
    }
    return m;
}

} // namespace

std::optional<std::array<char, 10>> modeCharacters(std::string_view octal, EntryKind kind) {
    // Some servers write the mode the way their language prints octal numbers: "0o644".
    if (octal.size() > 2 && octal[0] == '0' && (octal[1] == 'o' || octal[1] == 'O'))
        octal.remove_prefix(2);
    unsigned mode = 0;
    // An absent unix.mode arrives here as an empty view and is refused, which lets parseMlsdLine
    // fall back to perm. At most six digits keeps the value within 0777777.
    if (octal.empty() || octal.size() > 6)
        return std::nullopt;
    for (char c : octal) {
        if (c < '0' || c > '7')
            return std::nullopt;
        mode = mode * 8 + static_cast<unsigned>(c - '0');
    }
    std::array<char, 10> m;
    m[0] = typeLetter(kind);
    static constexpr char kLetters[] = "rwx";
    for (int i = 0; i < 9; ++i)
        m[1 + i] = (mode & (0400u >> i)) ? kLetters[i % 3] : '-';
    // setuid, setgid and sticky share the execute column, upper case when execute is off.
    auto special = [&](unsigned bit, int column, char lower) {
        // For example, mode 04755 has 'x' in column 3 and so shows 's', while 04644 has '-' there
        // and shows 'S'.
        if (mode & bit)
            m[column] = m[column] == 'x' ? lower : static_cast<char>(lower - 'a' + 'A');
    };
    // Columns 3, 6 and 9 are the execute places of the owner, group and other triplets.
    special(04000, 3, 's');
    special(02000, 6, 's');
    special(01000, 9, 't');
    return m;
}

std::optional<ListingRow> parseMlsdLine(std::string_view line) {
    // The facts never hold a blank, the name may: everything after the first blank is the name.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = line.substr(blank + 1);
    // A name that holds blanks is kept whole; the "." and ".." entries yield no row.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;

    ListingRow row;
    std::string_view mode, perm;
    bool sizeSeen = false;
    std::string_view facts = line.substr(0, blank);
    // The facts are split at ';'. A trailing ';' leaves an empty rest, which ends the loop, and a
    // fact with no '=' is skipped.
    while (!facts.empty()) {
        const std::size_t semi = facts.find(';');
        const std::string_view fact = facts.substr(0, semi);
        facts = semi == std::string_view::npos ? std::string_view() : facts.substr(semi + 1);
        const std::size_t eq = fact.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = fact.substr(0, eq);
        const std::string_view value = fact.substr(eq + 1);
        if (equalsLower(key, "type")) {
            // A cdir or pdir line is dropped as a whole, even though it carries a name.
            if (equalsLower(value, "cdir") || equalsLower(value, "pdir"))
                return std::nullopt;
            if (equalsLower(value, "dir")) {
                row.kind = EntryKind::Folder;
            } else if (startsLower(value, "os.unix=slink") ||
                       startsLower(value, "os.unix=symlink")) {
                row.kind = EntryKind::Link;
                if (const std::size_t colon = value.find(':'); colon != std::string_view::npos)
                    row.linkTarget = std::string(value.substr(colon + 1));
            }
        } else if (equalsLower(key, "size") || (equalsLower(key, "sizd") && !sizeSeen)) {
            std::int64_t size = 0;
            // A negative or non-numeric size is ignored, and the row keeps any earlier size.
            if (number(value, size) && size >= 0) {
                row.size = size;
                sizeSeen = sizeSeen || equalsLower(key, "size");
            }
        } else if (equalsLower(key, "modify")) {
            if (auto t = timeOf(value))
                row.time = *t;
        } else if (equalsLower(key, "unix.mode")) {
            // mode and perm are only remembered here, because the characters depend on the kind
            // and the type fact may come later in the line.
            mode = value;
        } else if (equalsLower(key, "perm")) {
            perm = value;
        }
    }
    row.name = std::string(name);
    // A unix.mode that parses wins. Otherwise perm is used, and with neither fact the row keeps
    // its default permissions.
    if (auto m = modeCharacters(mode, row.kind))
        row.permissions = *m;
    else if (!perm.empty())
        row.permissions = permCharacters(perm, row.kind);
    return row;
}

bool isMlsdFolderLine(std::string_view line) {
    // A line with no blank is read entirely as facts. The first type fact decides the answer, so
    // cdir and pdir count as not a folder.
    std::string_view facts = line.substr(0, line.find(' '));
    while (!facts.empty()) {
        const std::size_t semi = facts.find(';');
        const std::string_view fact = facts.substr(0, semi);
        if (startsLower(fact, "type="))
            return equalsLower(fact.substr(5), "dir");
        if (semi == std::string_view::npos)
            break;
        facts.remove_prefix(semi + 1);
    }
    return false;
}

Listing buildMlsdListing(const std::vector<std::string>& folderLines,
                         const std::vector<std::string>& fileLines,
                         const std::function<bool()>& stop) {
    Listing listing;
    listing.reserve(folderLines.size() + fileLines.size());
    // Folders first, each group in the order it was received.
    for (const std::vector<std::string>* group : {&folderLines, &fileLines}) {
        for (const std::string& line : *group) {
            // A stop returns the rows parsed so far.
            if (stop && stop())
                return listing;
            if (auto row = parseMlsdLine(line))
                listing.add(std::move(*row), LineTrace::Off);
        }
    }
    return listing;
}

} // namespace tandrel
