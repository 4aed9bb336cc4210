#pragma once
// One remote folder's listing, and the parser that turns the lines of a LIST reply (Unix "ls -l"
// and DOS/IIS layouts) into its rows.
//
// The engine fills a Listing while it is busy and then hands it to the window as a
// std::shared_ptr<const Listing>; from then on nobody changes it, so readers need no lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tandrel {

// Whether every parsed line and every added row leaves a debug-trace line. A listing of
// 100,000 entries parses several times faster without; refused lines are traced either way.
enum class LineTrace { Off, On };

struct ListingRow {
    std::string name;        // as the server gives it; a link keeps " -> target"
    std::string size;        // groupThousands text ("4 096 "); "0 " for DOS folders
    std::string type;        // "File Folder", "Shortcut", the extension's type, "Unknown"
    std::string date;        // "2004-05-06 13:07"; "2003-01-06 12.00" when only a year is known
    std::string permissions; // "drwxr-xr-x"; "drwxrwxrwx" / "-rwxrwxrwx" for DOS lines
    std::uint64_t bytes = 0;
};

class Listing {
public:
    // Appends a row (AddFTPListItem) and adds its bytes to the total.
    void add(ListingRow row, LineTrace trace = LineTrace::On);

    const std::vector<ListingRow>& rows() const { return rows_; }
    int count() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    // Throws std::out_of_range for an index that is not a row.
    const ListingRow& row(int index) const;

    // Sum of the sizes of all rows; stops at the largest value instead of wrapping.
    std::uint64_t totalSize() const { return totalSize_; }

    // The index of the first row whose name equals `name` ignoring ASCII case, or -1.
    int getDirListID(std::string_view name) const;

    // By the first letter of the permissions, either case; false for an index that is no row,
    // so the result of a failed getDirListID can be passed straight on.
    bool isFolder(int index) const;
    bool isLink(int index) const;

private:
    std::vector<ListingRow> rows_;
    std::uint64_t totalSize_ = 0;
    // Lower-cased name -> first row with it. Built as rows arrive, so a published listing is
    // never written again, not even by a lookup.
    std::unordered_map<std::string, int> byLowerName_;
};

// Whether a line of a LIST reply describes a folder: a DOS line holding "<DIR>", or a line
// starting with "d" or "D". Used to put folders first while the reply is still arriving.
bool isDirectoryLine(std::string_view line);

// Parses one line of a LIST reply. No row for lines that are not entries ("total 12"), lines
// too short for their layout, and the entries "." and "..". `currentYear` completes Unix dates
// that give a time instead of a year. Never throws on any input; names are taken as sent,
// also unsafe ones: whoever maps a name to a local path must refuse those.
std::optional<ListingRow> ParseFTPListItem(std::string_view line, int currentYear,
                                           LineTrace trace = LineTrace::On);
// The same with the current year of the local clock.
std::optional<ListingRow> ParseFTPListItem(std::string_view line);

int currentLocalYear();

// Parses the folder lines, then the other lines, into one listing, so folders come first in
// the order the server sent them. `stop` is asked before each line; when it answers true the
// rest of that group of lines is skipped, and the next group asks again before its first
// line, so a caller can report the stop once per non-empty group.
Listing buildListing(const std::vector<std::string>& folderLines,
                     const std::vector<std::string>& fileLines, int currentYear,
                     const std::function<bool()>& stop = {}, LineTrace trace = LineTrace::On);

} // namespace tandrel
