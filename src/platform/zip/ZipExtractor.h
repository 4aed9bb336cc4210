#pragma once
// Unpacking a zip archive into a folder without ever writing outside it.
//
// The whole archive is checked before the first byte is written: an entry whose name is
// absolute, has a ".." (or "." or empty) component or a backslash, a symbolic link whose target
// is absolute or climbs with "..", a device or pipe, or an archive larger than the limits,
// refuses the archive and nothing is written. While writing, no symbolic link is ever followed
// below the folder (one placed there earlier can't redirect a file elsewhere). Each file is
// written beside its final name and renamed into place, so a program being replaced keeps
// running and a failed unpack never leaves half a file under the real name. A failure half-way
// (an entry that would pass through a link of the same archive, a full disk) undoes the unpack:
// what it created is removed and what it replaced is put back.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::zip {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExtractLimits {
    std::size_t maxEntries = 20000;
    std::uint64_t maxTotalBytes = std::uint64_t{4} << 30;
};

// True when `name` may be written below the target folder ("a/b.txt", "dir/").
bool isSafeEntryName(std::string_view name);
// True for a link target that stays below the link's own folder ("lib.so.1", "sub/x").
bool isSafeLinkTarget(std::string_view target);

// Unpacks `archive` into the existing folder `folder`; returns the entry names written.
// Files that exist are replaced. Throws ZipError.
std::vector<std::string> extractAll(const std::string& archive, const std::string& folder,
                                    const ExtractLimits& limits = {});

} // namespace platform::zip
