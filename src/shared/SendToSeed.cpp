/*
 * Creates the Send To folder under the given data folder once and fills it with three small target
 * files, using writeFile and fileUrl as helpers. A folder that already exists returns at once with
 * created left false.
 */
#include "shared/SendToSeed.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after close, so a failed open, write or flush all surface as the same exception.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file: URL of a local path; blanks and the characters a URL reserves are escaped.
std::string fileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) !=
                                   std::string_view::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

} // namespace

SeedResult seedSendToFolder(const std::string& dataHome, const std::string& desktop) {
    SeedResult r;
    r.folder = dataHome + "/Vorsen/Tandrel/1.2/SendTo";
    std::error_code ec;
    // With ec passed, a check that fails reads as false, so the code goes on to try creating the
    // folder.
    if (fs::exists(r.folder, ec))
        return r;
    fs::create_directories(r.folder, ec);
    if (ec)
        throw std::runtime_error("cannot create " + r.folder + ": " + ec.message());
    const fs::path folder(r.folder);
    // The extensions name the built-in targets; the files' content does not matter.
    writeFile(folder / "Mail Recipient.MAPIMail", "");
    writeFile(folder / "Documents.mydocs", "");
    writeFile(folder / "Desktop.desktop", "[Desktop Entry]\n"
                                          "Type=Link\n"
                                          "Name=Desktop\n"
                                          "Icon=user-desktop\n"
                                          "URL=" +
                                              fileUrl(desktop) + "\n");
    r.created = true;
    return r;
}

} // namespace tandrel
