#pragma once
// One remote folder's listing: its rows, their totals and a look-up by name. ListingParser.h
// turns the lines of a LIST reply into these rows.
//
// Rows hold what the server said as facts (a 64-bit size, the kind, the listed time, the mode
// characters); the windows decide how to show them. A folder of 100,000 entries thus costs
// about 100 bytes a row.
//
// The engine fills a Listing while it is busy and then hands it to the window as a
// std::shared_ptr<const Listing>; from then on nobody changes it, so readers need no lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// Whether every parsed line and every added row leaves a debug-trace line. A listing of
// 100,000 entries parses several times faster without; refused lines are traced either way.
// Unusual: a ListingBuilder leaves out the two lines of each usual entry (its caller traces
// them later: ListingBuilder::kParsedTrace and kAddedTrace), and traces every other line as On
// does. To a single line it is On.
enum class LineTrace { Off, On, Unusual };

enum class EntryKind : std::uint8_t { File, Folder, Link };

struct ListingTime { // wall-clock fields as the server listed them
    std::int16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0; // month 0: a month name not understood
    bool timeKnown = true; // false when the server gave only a year (shown as "12.00")
    // True for MLSD times: exact UTC to the second, shown in the local zone. A LIST time is in
    // the server's unknown zone, to the minute, and is shown as listed.
    bool utc = false;
    std::uint8_t second = 0;
};

struct ListingRow {
    std::string name;       // the entry's own name; for a link without " -> target"
    std::string linkTarget; // a link's target as listed; empty otherwise
    std::int64_t size = 0;  // bytes; 0 for DOS folders and unparsable size fields
    ListingTime time;
    std::array<char, 10> permissions{}; // the ten mode characters as listed ("drwxrwxrwx" /
                                        // "-rwxrwxrwx" for DOS lines)
    EntryKind kind = EntryKind::File;   // Folder: permissions start with d or D; Link: l or L
    bool isFolder() const { return kind == EntryKind::Folder; }
    bool isLink() const { return kind == EntryKind::Link; }
};

// "2004-05-06 13:07"; "2003-01-06 12.00" when only the year is known. A month the parser did not
// understand stays empty ("2004--06 13:07"). A UTC time is shown in the local time zone.
std::string listingDateText(const ListingTime& time);
// The same fields moved from UTC to the local time zone; other times unchanged.
ListingTime localListingTime(const ListingTime& time);
// The mode characters as listed ("drwxr-xr-x"); "" for a row that has none.
std::string permissionsText(const ListingRow& row);

class ListingBuilder;

class Listing {
public:
    Listing();
    ~Listing();
    // A copy looks names up in its own table, made on its first lookup.
    Listing(const Listing& other);
    Listing& operator=(const Listing& other);
    Listing(Listing&& other) noexcept;
    Listing& operator=(Listing&& other) noexcept;

    // The trace line of each added row, unless the trace is Off.
    static constexpr std::string_view kAddedTrace = "AddFTPListItem";

    // Appends a row (AddFTPListItem) and adds its size to the total.
    void add(ListingRow row, LineTrace trace = LineTrace::On);
    // Room for `rows` rows, so that a large listing is not moved while it grows.
    void reserve(std::size_t rows);
    // Puts `front` before the rows already here, in its own order. A name in `front` is then
    // the first row of that name, as if the rows had been added in their new order.
    void putFirst(std::vector<ListingRow> front);

    const std::vector<ListingRow>& rows() const { return rows_; }
    int count() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    // Throws std::out_of_range for an index that is not a row.
    const ListingRow& row(int index) const;

    // Sum of the sizes of all rows; stops at the largest value instead of wrapping.
    std::uint64_t totalSize() const { return totalSize_; }
    // How many rows are folders (not links to them).
    int folderCount() const { return folderCount_; }

    // The index of the first row whose own name equals `name` ignoring ASCII case, or -1.
    // Safe from any number of threads at once on a listing nobody changes any more.
    int getDirListID(std::string_view name) const;

    // False for an index that is no row, so the result of a failed getDirListID can be passed
    // straight on.
    bool isFolder(int index) const;
    bool isLink(int index) const;

private:
    friend class ListingBuilder; // fills the rows in place while a LIST reply arrives

    struct NameIndex;
    // Every row passes here once, whichever way it came in.
    void addToTotals(const ListingRow& row);
    // Drops a look-up table made before the rows changed.
    void rowsChanged();
    const NameIndex& nameIndex() const;

    std::vector<ListingRow> rows_;
    std::uint64_t totalSize_ = 0;
    int folderCount_ = 0;
    // Open addressing over row numbers, hashed by the ASCII-lower-case name, so a lookup costs
    // at most sixteen bytes a row instead of a lower-cased copy of every name. Only the first
    // row of a name is entered. Made once, by the first lookup, in one pass over the finished
    // rows: a big folder reaches the window without waiting for it, and most listings are
    // only shown, never searched. Null only in a listing moved from, which has no rows.
    mutable std::unique_ptr<NameIndex> index_;
};

} // namespace tandrel
