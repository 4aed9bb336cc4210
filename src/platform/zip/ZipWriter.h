#pragma once
// Writing zip archives (libzip). The archive is built beside its final name and moved there
// when complete, so a failed write never leaves a half archive under the user's chosen name.

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::string name;       // the name inside the archive
    std::string sourceFile; // the local file whose bytes it holds
};

// Creates (or replaces) `archive` holding the entries, compressed. Throws ZipError.
void writeZip(const std::string& archive, const std::vector<ZipEntry>& entries);

} // namespace platform
