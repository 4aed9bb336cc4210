#pragma once
// The parser that turns the lines of a LIST reply (Unix "ls -l" and DOS/IIS layouts) into the
// rows of a Listing: one line at a time, a whole reply at once, or line by line while the reply
// still arrives.

#include "core/engine/Listing.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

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

namespace listing_detail {
// For the tests that hold the one-pass reading of the usual Unix line to the rows the general
// reading makes: whether the one pass takes a line, and the row of the general reading alone.
bool readsInOnePass(std::string_view line);
std::optional<ListingRow> parseWithoutOnePass(std::string_view line, int currentYear);
} // namespace listing_detail

int currentLocalYear();

// Parses the folder lines, then the other lines, into one listing, so folders come first in
// the order the server sent them. `stop` is asked before each line; when it answers true the
// rest of that group of lines is skipped, and the next group asks again before its first
// line, so a caller can report the stop once per non-empty group.
Listing buildListing(const std::vector<std::string>& folderLines,
                     const std::vector<std::string>& fileLines, int currentYear,
                     const std::function<bool()>& stop = {}, LineTrace trace = LineTrace::On);

// The same parsing, line by line while the data still arrives, so that a listing is ready
// when its last byte is: a big folder's lines are parsed in the time the server takes to send
// them instead of after it. Folders come first, in the order the server sent them.
class ListingBuilder {
public:
    // A usual entry's two trace lines: kParsedTrace followed by the line, then kAddedTrace.
    static constexpr std::string_view kParsedTrace = "ParseFTPListItem: ";
    static constexpr std::string_view kAddedTrace = Listing::kAddedTrace;
    // A hostile server may send one line of any length; the trace keeps a bounded number of
    // lines, not of bytes, so a longer line is traced cut to this length, and never as a usual
    // entry.
    static constexpr std::size_t kTracedLineCap = 1024;

    explicit ListingBuilder(int currentYear, LineTrace trace = LineTrace::On);
    void addLine(std::string_view line);
    // The listing; `stop` is asked once before each non-empty group (folders, then the other
    // entries), and a group it stops is left out. Leaves the builder empty.
    Listing finish(const std::function<bool()>& stop = {});

private:
    int year_;
    LineTrace trace_;
    std::vector<ListingRow> folders_;
    Listing files_; // the other rows, in the listing they will be returned in
};

} // namespace tandrel
