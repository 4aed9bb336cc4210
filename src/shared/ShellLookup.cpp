/*
 * Answers desktop questions about files: a readable description of a file type, the program that
 * would open a file, and a few user folders. The type of a name comes from Qt's MIME database
 * matched on the extension alone, so no file content is read. The default program is found by
 * walking the mimeapps.list files and each applications folder's mimeinfo.cache, then reading the
 * Exec line of the chosen desktop entry. MimeAppsSearch::fromEnvironment builds the ordered lists
 * that findDefaultApplication takes as an argument, so a caller may pass lists of its own. Key
 * files are parsed by a small line reader, one file read per key.
 */
#include "shared/ShellLookup.h"

#include "shared/Text.h"
#include "shared/XdgDirs.h"

#include <QMimeDatabase>
#include <QStandardPaths>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel {

namespace {

// Returned by getAssociatedProgram both when the type is unknown and when no installed program
// names itself.
constexpr const char* kUnknownApplication = "Unknown application";

// The value of `key` in `[group]` of a desktop-style key file; "" when absent.
std::string keyFileValue(const std::string& file, std::string_view group, std::string_view key) {
    // A file that cannot be opened yields no lines, so the result is "" as for a missing key.
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        const std::string_view l = trimBlanks(line);
        if (l.starts_with('[')) {
            // A header line switches groups: inGroup holds only when the header is the group name
            // with one character on either side, e.g. "[Desktop Entry]" has 15 = 13 + 2
            // characters; any other header turns it off until the next one.
            inGroup = l.size() == group.size() + 2 && l.substr(1, group.size()) == group;
            continue;
        }
        // Both sides of "=" are trimmed, so "Exec = run %f" matches "Exec"; the first matching
        // line in the group wins and lines without "=" are passed over.
        const auto eq = l.find('=');
        if (inGroup && eq != std::string_view::npos && trimBlanks(l.substr(0, eq)) == key)
            return std::string(trimBlanks(l.substr(eq + 1)));
    }
    return {};
}

// Splits a ";"-separated list and drops blank items: "a.desktop; ;b.desktop;" gives two ids, and
// the trailing ";" adds nothing.
std::vector<std::string> splitList(std::string_view list) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (pos < list.size()) {
        // find gives npos for the last item; the min clamps it to the size, so an item without a
        // closing ";" is still taken and pos then ends past the end.
        const std::size_t semi = std::min(list.find(';', pos), list.size());
        if (const auto item = trimBlanks(list.substr(pos, semi - pos)); !item.empty())
            items.emplace_back(item);
        pos = semi + 1;
    }
    return items;
}

// stat follows links, so a link to a regular file counts; folders and missing paths do not.
bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first applications folder, in search order, that holds desktopId as a regular file; "" when
// none does.
std::string installedEntry(const std::string& desktopId, const MimeAppsSearch& search) {
    for (const auto& dir : search.applicationDirs)
        if (const std::string path = dir + "/" + desktopId; isFile(path))
            return path;
    return {};
}

// A listed program that is not installed is passed over, and the search goes on through the same
// list and then the later files.
std::string firstInstalled(const std::vector<std::string>& files, std::string_view group,
                           const std::string& mime, const MimeAppsSearch& search) {
    for (const auto& file : files)
        for (const auto& id : splitList(keyFileValue(file, group, mime)))
            if (std::string path = installedEntry(id, search); !path.empty())
                return path;
    return {};
}

// The first word of an Exec line, quotes removed.
std::string execProgram(std::string_view exec) {
    exec = trimBlanks(exec);
    std::string word;
    // A quoted first word runs to the next unescaped quote and a backslash keeps the following
    // character: "\"/opt/my app/run\" %f" gives "/opt/my app/run" before the folder is cut off.
    if (exec.starts_with('"')) {
        for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            word += exec[i];
        }
    } else {
        // An unquoted word ends at the first space; with no space the whole line is the word.
        word = exec.substr(0, std::min(exec.find(' '), exec.size()));
    }
    // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the word stays whole;
    // "/usr/bin/editor" gives "editor".
    return word.substr(word.find_last_of('/') + 1);
}

std::string writable(QStandardPaths::StandardLocation where) {
    return QStandardPaths::writableLocation(where).toStdString();
}

} // namespace

// Prefixing "file" makes a name such as "file.txt", so Qt matches the extension only.
std::string getFileTypeDescription(std::string_view ext) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QLatin1String("file") + QString::fromStdString(std::string(ext)),
        QMimeDatabase::MatchExtension);
    // The default type is what Qt returns when nothing matches; its comment would describe every
    // unknown file alike.
    if (!type.isDefault()) {
        const QString comment = type.comment().trimmed();
        if (!comment.isEmpty())
            return comment.toStdString();
    }
    std::string out;
    // The first character is taken to be the dot: ".zqx" gives "ZQX File", and an empty ext gives
    // " File".
    for (char c : ext.substr(ext.empty() ? 0 : 1))
        out += asciiUpper(c);
    return out + " File";
}

std::string getAssociatedProgram(const std::string& name) {
    // An executable regular file is reported by its own path as given.
    if (isFile(name) && access(name.c_str(), X_OK) == 0)
        return name;
    // Matching by extension only means a name without a known extension reports the unknown text
    // even if the file exists.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(name),
                                                           QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return kUnknownApplication;
    // The file's own type comes first, then its ancestors in Qt's order, so the most specific type
    // is tried first.
    std::vector<std::string> mimes{type.name().toStdString()};
    // Every type descends from the generic binary one; a program registered for that opens
    // anything and says nothing about this file.
    for (const QString& parent : type.allAncestors())
        if (parent != QLatin1String("application/octet-stream"))
            mimes.push_back(parent.toStdString());
    // The search lists are rebuilt from the environment on every call.
    const std::string entry = findDefaultApplication(mimes, MimeAppsSearch::fromEnvironment());
    std::string program = entry.empty() ? std::string() : desktopEntryProgram(entry);
    return program.empty() ? kUnknownApplication : program;
}

// Builds the search lists from XDG_CURRENT_DESKTOP, the config folders and the data folders, each
// in XDG order.
MimeAppsSearch MimeAppsSearch::fromEnvironment() {
    std::vector<std::string> desktops;
    // The variable is ":"-separated; empty parts are skipped and names lowercased: "GNOME::Unity"
    // gives "gnome" and "unity".
    if (const char* cur = std::getenv("XDG_CURRENT_DESKTOP"))
        for (std::string_view rest = cur; !rest.empty();) {
            const auto colon = std::min(rest.find(':'), rest.size());
            if (colon > 0)
                desktops.push_back(toLowerAscii(rest.substr(0, colon)));
            // The min keeps the last part, which has no colon, from removing past the end.
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    MimeAppsSearch s;
    // In each folder the desktop-specific lists come before the generic mimeapps.list.
    auto addLists = [&](const std::string& dir) {
        for (const auto& desktop : desktops)
            s.listFiles.push_back(dir + "/" + desktop + "-mimeapps.list");
        s.listFiles.push_back(dir + "/mimeapps.list");
    };
    // Config home, then config dirs, then the applications folders of the data home and data dirs:
    // this order is the priority order findDefaultApplication relies on.
    addLists(xdg::configHome());
    for (const auto& dir : xdg::configDirs())
        addLists(dir);
    std::vector<std::string> data{xdg::dataHome()};
    for (const auto& dir : xdg::dataDirs())
        data.push_back(dir);
    // Each data folder gives both a list file and an applications folder, the data home first.
    for (const auto& dir : data) {
        addLists(dir + "/applications");
        s.applicationDirs.push_back(dir + "/applications");
    }
    return s;
}

std::string findDefaultApplication(const std::vector<std::string>& mimeTypes,
                                   const MimeAppsSearch& search) {
    // One mimeinfo.cache per applications folder, in the same order as the folders.
    std::vector<std::string> caches;
    for (const auto& dir : search.applicationDirs)
        caches.push_back(dir + "/mimeinfo.cache");
    // A less specific type is tried only after every source found nothing installed for the more
    // specific one.
    for (const auto& mime : mimeTypes) {
        // The user's explicit choice first, then any program that said it can open the type.
        for (auto group : {"Default Applications", "Added Associations"})
            if (std::string path = firstInstalled(search.listFiles, group, mime, search);
                !path.empty())
                return path;
        // The caches come after both list groups, so an entry in any list file overrides them for
        // this type.
        if (std::string path = firstInstalled(caches, "MIME Cache", mime, search); !path.empty())
            return path;
    }
    return {};
}

std::string desktopEntryProgram(const std::string& desktopFile) {
    if (std::string program = execProgram(keyFileValue(desktopFile, "Desktop Entry", "Exec"));
        !program.empty())
        return program;
    // Reached when there is no Exec key or its first word is empty; Name may be "" too.
    return keyFileValue(desktopFile, "Desktop Entry", "Name");
}

std::string getDocumentsPath() {
    return writable(QStandardPaths::DocumentsLocation);
}
std::string getTemplatesPath() {
    return xdg::userDir("TEMPLATES");
}

std::string getSendToPath() {
    // A fixed folder under the data home; nothing here checks that it exists.
    return xdg::dataHome() + "/Vorsen/Tandrel/1.2/SendTo";
}

} // namespace tandrel
