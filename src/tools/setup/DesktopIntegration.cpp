/*
 * Puts the desktop files under the data home: two desktop entries whose Exec lines are rewritten
 * to name the installed programs, the MIME package and two icons, then refreshes the desktop's
 * caches. execArgument quotes a program path for an Exec line, and desktopEntryFor applies it to
 * every line that starts with "Exec=". writeIfChanged skips files whose text is already right and
 * otherwise writes through a ".new" file and a rename. runQuietly runs the two cache tools and
 * ignores what becomes of them.
 */
#include "DesktopIntegration.h"

#include "DesktopFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace setup {

namespace {

// Letters, digits and these few punctuation marks never need quoting in an Exec argument.
bool isPlainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("/._+-,:=@", c) != nullptr;
}

// Runs `argv` with its output discarded; a tool that is missing or fails is no error, the
// desktop then only picks the files up a little later.
void runQuietly(const std::vector<std::string>& argv) {
    // The pointers point into the strings of `argv`, which outlive the exec; execvp needs the list
    // to end in nullptr.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A failed fork is passed over in silence, just like a missing tool.
    const pid_t pid = fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        // In the child, stdout and stderr go to /dev/null; if /dev/null can't be opened, the
        // output stays where it was.
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        // execvp searches PATH and returns only on failure; _exit(127) then ends the child without
        // running the parent's exit handlers or flushing its copied buffers.
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // Waiting reaps the child, and an EINTR retries the wait; the exit status is never looked at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Replaces the file only when its text changes, so that running setup again touches nothing.
bool writeIfChanged(const fs::path& path, const std::string& text) {
    {
        // A missing or unreadable file falls through to a write.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return false;
        }
    }
    // The directories are created first, since a fresh data home may have none of them.
    fs::create_directories(path.parent_path());
    const fs::path temp = path.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + temp.string());
    }
    // The rename replaces the old file in one step; a failure throws std::filesystem_error, which
    // derives from std::runtime_error.
    fs::rename(temp, path);
    return true;
}

} // namespace

std::string execArgument(const std::string& arg) {
    // An empty argument is never plain, so it comes out as "".
    bool plain = !arg.empty();
    for (char c : arg)
        plain = plain && isPlainChar(c);
    std::string out;
    if (plain) {
        out = arg;
    } else {
        out = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    // The entry's own escapes come on top: a backslash is written twice, "%" as "%%".
    std::string value;
    // Second pass: a\b first becomes "a\\b" (two backslashes), then "a\\\\b" (four); 50% becomes
    // "50%" and then "50%%".
    for (char c : out) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

std::string desktopEntryFor(const std::string& entry, const std::string& program) {
    std::istringstream in(entry);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            // The first blank splits the program from its field codes: "Exec=tandrel %u" keeps "
            // %u". A line without a blank is replaced as a whole.
            const size_t end = line.find(' ');
            line = "Exec=" + execArgument(program) +
                   (end == std::string::npos ? std::string() : line.substr(end));
        }
        // getline drops each newline, so every line is ended anew and the result always ends in
        // "\n".
        out += line + "\n";
    }
    return out;
}

std::vector<InstalledFile> installDesktopFiles(const std::string& dataHome,
                                               const std::string& installDir) {
    const fs::path data(dataHome);
    const fs::path programs(installDir);
    const fs::path icons = data / "icons" / "hicolor" / "scalable" / "apps";
    const std::pair<fs::path, std::string> texts[] = {
        {data / "applications" / "tandrel.desktop",
         desktopEntryFor(k_tandrel_desktop, (programs / "tandrel").string())},
        {data / "applications" / "tandpeek.desktop",
         desktopEntryFor(k_tandpeek_desktop, (programs / "tandpeek").string())},
        {data / "mime" / "packages" / "tandrel-link-mime.xml", k_tandrel_link_mime_xml},
        {icons / "tandrel.svg", k_tandrel_svg},
        {icons / "tandpeek.svg", k_tandpeek_svg},
    };
    std::vector<InstalledFile> files;
    // `written` is false for a file whose text was already the same.
    for (const auto& [path, text] : texts)
        files.push_back({path.string(), writeIfChanged(path, text)});

    // The caches are refreshed only after all five files are written.
    runQuietly({"update-mime-database", (data / "mime").string()});
    runQuietly({"update-desktop-database", (data / "applications").string()});
    return files;
}

} // namespace setup
