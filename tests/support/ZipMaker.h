#pragma once
// Zip archives made to order for the unpacking tests, hostile names and links included.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
    std::string name;
    std::string data;        // a link's target for a link
    unsigned mode = 0100644; // Unix type and permission bits, as zip tools store them
};

inline ZipEntry zipLink(std::string name, std::string target) {
    return {std::move(name), std::move(target), 0120777};
}

void makeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

} // namespace testsupport
