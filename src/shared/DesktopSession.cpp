/*
 * Manages the desktop integration files under the XDG directories: the autostart entry, the
 * ftp/sftp scheme handler entry and mimeapps.list. Reads split whole files into lines, and writes
 * go through writeWhole. claimFtpHandler writes the handler entry, keeps the previous default in a
 * registry value and makes our entry the default. releaseFtpHandler restores that backup, or
 * removes the default, and then deletes the backup.
 */
#include "shared/DesktopSession.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Text.h"
#include "shared/XdgDirs.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tandrel::desktop {

namespace {

// Marks the autostart entry as the launcher's, so that an entry of the same name written by
// the user (or another program) is never taken for ours and removed.
constexpr char kAutostartMarker[] = "X-Tandrel-Autostart=true";
constexpr char kDefaultsSection[] = "[Default Applications]";

// A missing or unreadable file reads as empty text, which every caller treats as a file without
// the lines it looks for.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Replaces the file in one step: a desktop reading it meanwhile sees the old or the new text,
// never half of one.
void writeWhole(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The temporary sits beside the target, so the rename below replaces the target in one step.
    const fs::path temp = path.string() + ".tandrel-new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            fs::remove(temp, ec);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    // If the rename fails, the temporary is removed and the old file stays as it was.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

std::string keyOf(const std::string& line) {
    const size_t eq = line.find('=');
    // A line without '=' has an empty key, so section headers and blank lines never match a MIME
    // type.
    return eq == std::string::npos ? std::string() : trimmedText(line.substr(0, eq));
}

bool isSection(const std::string& line) {
    const std::string t = trimmedText(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

bool hasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : linesOf(text))
        if (trimmedText(line) == wanted)
            return true;
    return false;
}

std::string lowered(const std::string& s) {
    return toLowerAscii(s);
}

bool isOurEntry(const std::string& id) {
    // The prefix test ignores case, so "Tandrel-ftp.desktop" counts as ours as well as
    // "tandrel.desktop".
    return lowered(id).starts_with("tandrel");
}

std::string firstId(const std::string& ids) {
    // For example, "a.desktop;b.desktop;" gives "a.desktop".
    return trimmedText(ids.substr(0, ids.find(';')));
}

void writeFtpHandlerEntry(const std::string& launcher) {
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tandrel\n"
                             "Comment=Open ftp: and sftp: addresses in Tandrel\n"
                             "Exec=" +
                             execArgument(launcher) +
                             " %u\n"
                             "Icon=tandrel\n"
                             "Terminal=false\n"
                             "NoDisplay=true\n"
                             "MimeType=x-scheme-handler/ftp;x-scheme-handler/sftp;\n";
    writeWhole(fs::path(xdg::dataHome()) / "applications" / kFtpHandlerEntry, text);
}

} // namespace

std::string execArgument(const std::string& arg) {
    // An argument counts as plain only if it is non-empty and uses just these characters; an empty
    // argument is therefore quoted as "".
    bool plain = !arg.empty();
    for (char c : arg)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || std::strchr("/._+-,:=@", c) != nullptr);
    std::string quoted = arg;
    if (!plain) {
        quoted = "\"";
        for (char c : arg) {
            // Inside double quotes these four characters keep a special meaning, so each one gets
            // a backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // The entry format escapes on top of the quoting: "\" is written twice, "%" as "%%".
    std::string value;
    // For example, a\b is first quoted to "a\\b" and then written as "a\\\\b", and a%b becomes
    // "a%%b" in quotes.
    for (char c : quoted)
        value += c == '\\' ? std::string("\\\\") : c == '%' ? std::string("%%") : std::string(1, c);
    return value;
}

std::string autostartFile() {
    return xdg::configHome() + "/autostart/tandrel.desktop";
}

bool autostartEnabled() {
    const std::string text = readWhole(autostartFile());
    // Counts as enabled only while our marker is present and no Hidden=true or GNOME disable line
    // has been added. Lines are compared trimmed and must match exactly.
    return hasLine(text, kAutostartMarker) && !hasLine(text, "Hidden=true") &&
           !hasLine(text, "X-GNOME-Autostart-enabled=false");
}

void setAutostart(bool on, const std::string& launcher) {
    const fs::path file = autostartFile();
    if (!on) {
        // An entry without our marker is left alone, and a file that is already gone is not an
        // error.
        if (hasLine(readWhole(file), kAutostartMarker)) {
            std::error_code ec;
            if (!fs::remove(file, ec) && ec)
                throw std::runtime_error("cannot remove " + file.string());
        }
        return;
    }
    writeWhole(file, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Tandrel\n"
                     "Comment=Tandrel in the notification area: clipboard monitor and sites\n"
                     "Exec=" +
                         execArgument(launcher) +
                         " /BOOT\n"
                         "Icon=tandrel\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n" +
                         std::string(kAutostartMarker) + "\n");
}

std::string mimeAppsFile() {
    return xdg::configHome() + "/mimeapps.list";
}

std::optional<std::string> defaultApplication(const std::string& mimeType) {
    bool inDefaults = false;
    // Only keys inside a [Default Applications] section count. The first match wins, and its whole
    // value, list included, is returned trimmed.
    for (const std::string& line : linesOf(readWhole(mimeAppsFile()))) {
        if (isSection(line)) {
            inDefaults = trimmedText(line) == kDefaultsSection;
            continue;
        }
        if (inDefaults && keyOf(line) == mimeType)
            return trimmedText(line.substr(line.find('=') + 1));
    }
    return std::nullopt;
}

void setDefaultApplication(const std::string& mimeType, const std::optional<std::string>& ids) {
    const std::string original = readWhole(mimeAppsFile());
    std::vector<std::string> lines = linesOf(original);
    // When ids is absent, every line with this key in those sections is removed.
    const std::string entry = ids ? mimeType + "=" + *ids : std::string();
    bool inDefaults = false;
    bool done = false;
    std::ptrdiff_t sectionEnd = -1; // where a missing key goes: after the section's last line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i])) {
            inDefaults = trimmedText(lines[i]) == kDefaultsSection;
            if (inDefaults)
                sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
            continue;
        }
        if (!inDefaults)
            continue;
        // The first line with the key is rewritten in place and any later duplicate is erased, so
        // at most one remains.
        if (keyOf(lines[i]) == mimeType) {
            if (ids && !done) {
                lines[i] = entry;
                done = true;
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                --i;
            }
            continue;
        }
        // Blank lines do not move sectionEnd, so a new key lands before the blank lines between
        // sections. For the lines header, text/html=a, blank, [Added Associations], sectionEnd is
        // 2, which is just before the blank line.
        if (!trimmedText(lines[i]).empty())
            sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    }
    if (ids && !done) {
        if (sectionEnd >= 0) {
            lines.insert(lines.begin() + sectionEnd, entry);
        } else {
            // When there is no such section, one is appended, with a blank line separating it from
            // any text before it.
            if (!lines.empty() && !trimmedText(lines.back()).empty())
                lines.emplace_back();
            lines.emplace_back(kDefaultsSection);
            lines.push_back(entry);
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // Unchanged text is not written back, so repeating a call leaves the file untouched.
    if (text != original)
        writeWhole(mimeAppsFile(), text);
}

bool ftpHandlerIsOurs() {
    // Only the first listed entry decides; an entry of ours further down the list does not count.
    const auto ids = defaultApplication(kFtpScheme);
    return ids && isOurEntry(firstId(*ids));
}

void claimFtpHandler(const std::string& launcher) {
    // The entry is rewritten on every claim, so its Exec line follows the launcher's current path
    // even when the handler is already ours; returning early then keeps the earlier backup from
    // being overwritten with our own entry.
    writeFtpHandlerEntry(launcher);
    if (ftpHandlerIsOurs())
        return;
    platform::Registry reg;
    // When there was no previous default, empty text is stored, which release reads as nothing to
    // restore.
    reg.writeString(kRootKey, kFtpBackupValue, defaultApplication(kFtpScheme).value_or(""));
    setDefaultApplication(kFtpScheme, std::string(kFtpHandlerEntry) + ";");
}

void releaseFtpHandler() {
    platform::Registry reg;
    if (ftpHandlerIsOurs()) {
        const std::string backup = trimmedText(reg.readString(kRootKey, kFtpBackupValue));
        // A backup that names one of our own entries is not restored, so a release never leaves
        // our entry in place.
        if (backup.empty() || isOurEntry(firstId(backup)))
            setDefaultApplication(kFtpScheme, std::nullopt);
        else
            setDefaultApplication(kFtpScheme, backup);
    }
    // The backup is deleted in every case, including when another program has taken the handler in
    // the meantime.
    reg.deleteValue(kRootKey, kFtpBackupValue);
}

} // namespace tandrel::desktop
