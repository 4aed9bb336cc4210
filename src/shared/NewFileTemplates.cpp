/*
 * Builds the New menu's file types from folder listings and desktop files. filesOf lists visible
 * regular files, sorted without regard to case; each file of the templates folder becomes a type
 * named by its stem. Each KDE folder's desktop files go through readDesktopKeys and kdeType, which
 * follows the URL to a template file. Results keep that order and are not merged, so a template
 * reachable from two folders appears twice.
 */
#include "shared/NewFileTemplates.h"

#include "shared/ShellLookup.h"
#include "shared/Text.h"
#include "shared/XdgDirs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char n = v[++i];
        out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Regular files of a folder (links followed), hidden ones left out, in name order.
std::vector<fs::path> filesOf(const std::string& folder, const std::string& suffix = {}) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Any error while opening or stepping through the folder ends the listing quietly, so a
    // missing folder yields an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        const std::string name = p.filename().string();
        if (name.empty() || name.front() == '.' || !name.ends_with(suffix))
            continue;
        std::error_code sec;
        if (fs::is_regular_file(p, sec))
            files.push_back(p);
    }
    // As a file manager lists them: letter case does not part "a" from "B".
    auto key = [](const fs::path& p) {
        std::string k = p.filename().string();
        for (char& c : k)
            c = asciiLower(c);
        return k;
    };
    std::sort(files.begin(), files.end(),
              [&](const fs::path& a, const fs::path& b) { return key(a) < key(b); });
    return files;
}

NewFileType typeOfFile(const fs::path& file, std::string typeName) {
    NewFileType t;
    t.kind = 2;
    t.data = file.string();
    // extension() takes only the part after the last dot: for Report.tar.gz it is .gz, while the
    // templates folder names the type by the stem Report.tar.
    t.extension = file.extension().string();
    t.typeName = std::string(trimBlanks(typeName));
    return t;
}

// A KDE template: a Link whose URL names the template file, relative to the desktop file.
bool kdeType(const fs::path& desktopFile, NewFileType& out) {
    const DesktopKeys keys = readDesktopKeys(desktopFile.string());
    if (keys.get("Type") != "Link" || keys.get("Hidden") == "true")
        return false;
    std::string url = keys.get("URL");
    if (url.starts_with("file://"))
        url = url.substr(7);
    if (url.empty())
        return false;
    fs::path source = url.front() == '/' ? fs::path(url) : desktopFile.parent_path() / url;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false; // a folder or a link template: not a file type
    // Names end in "..." because KDE asks for the new name next.
    std::string name = keys.get("Name");
    // Each pass drops one dot or one three-byte ellipsis, so New Text File... becomes New Text
    // File; a name made only of dots ends empty, and the type is refused.
    while (name.ends_with('.') || name.ends_with("\xE2\x80\xA6")) // "…" too
        name.erase(name.size() - (name.back() == '.' ? 1 : 3));
    out = typeOfFile(source, name);
    out.icon = keys.get("Icon");
    return !out.typeName.empty();
}

} // namespace

std::string DesktopKeys::get(const std::string& key) const {
    // The first pair with this key wins, so a key repeated in the group keeps its first value.
    for (const auto& [k, v] : values)
        if (k == key)
            return v;
    return {};
}

DesktopKeys readDesktopKeys(const std::string& path) {
    DesktopKeys keys;
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            // Any later group header ends the Desktop Entry group, and lines before the first
            // header are never read.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inGroup || line.starts_with('#') || eq == std::string::npos)
            continue;
        const std::string key(trimBlanks(std::string_view(line).substr(0, eq)));
        if (key.find('[') != std::string::npos)
            continue; // a translation
        keys.values.emplace_back(key, unescape(trimBlanks(std::string_view(line).substr(eq + 1))));
    }
    return keys;
}

std::vector<NewFileType> readNewFileTypes(const std::string& templatesDir,
                                          const std::vector<std::string>& kdeFolders) {
    std::vector<NewFileType> types;
    if (!templatesDir.empty())
        for (const fs::path& file : filesOf(templatesDir)) {
            NewFileType t = typeOfFile(file, file.stem().string());
            if (!t.typeName.empty())
                types.push_back(std::move(t));
        }
    for (const std::string& folder : kdeFolders)
        for (const fs::path& file : filesOf(folder, ".desktop")) {
            NewFileType t;
            if (kdeType(file, t))
                types.push_back(std::move(t));
        }
    return types;
}

std::vector<NewFileType> readNewFileTypes() {
    std::vector<std::string> kde{xdg::dataHome() + "/templates"};
    for (const std::string& dir : xdg::dataDirs())
        kde.push_back(dir + "/templates");
    return readNewFileTypes(getTemplatesPath(), kde);
}

} // namespace tandrel
