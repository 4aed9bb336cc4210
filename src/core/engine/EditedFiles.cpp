/*
 * Manages local copies of remote files opened in local programs. It makes owner-only numbered
 * folders under the session folder and reports whether any program still keeps the session
 * waiting. It schedules retries of failed uploads with a doubling delay, and removes single copies
 * or the whole session folder. It also builds a copy's change stamp from its modification time and
 * size, and the argument list used to start the editing program.
 */
#include "core/engine/EditedFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tandrel {

namespace fs = std::filesystem;

std::string EditedFiles::newCopyFolder() {
    std::error_code ec;
    fs::create_directories(sessionFolder_, ec);
    ::chmod(sessionFolder_.c_str(), 0700);
    // Numbers are tried from 0 upward, so a freed folder number is used again; after 100000 taken
    // numbers, or a failed create, the result is empty.
    for (int n = 0; n < 100000; ++n) {
        const std::string folder = sessionFolder_ + std::to_string(n) + "/";
        if (fs::exists(folder, ec))
            continue;
        if (!fs::create_directory(folder, ec))
            return {};
        ::chmod(folder.c_str(), 0700);
        return folder;
    }
    return {};
}

bool EditedFiles::anyProgramRunning() const {
    for (const EditedFile& f : rows_)
        if (!f.handedOver && !f.kept)
            return true;
    return false;
}

void EditedFiles::noteFailure(EditedFile& file, const std::string& date, std::int64_t nowMs) {
    // Example with kRetryMs 30000: a first failure waits 30000 ms; repeated failures of the same
    // date wait 60000, 120000 and then 240000, where the loop stops and the cap holds. A different
    // date starts again at one try.
    file.failedTries = date == file.failedDate ? file.failedTries + 1 : 1;
    file.failedDate = date;
    std::int64_t wait = kRetryMs;
    for (int n = 1; n < file.failedTries && wait < kLongestRetryMs; ++n)
        wait *= 2;
    file.retryAtMs = nowMs + std::min(wait, kLongestRetryMs);
}

void EditedFiles::removeCopy(const EditedFile& file) {
    std::error_code ec;
    fs::remove(file.localPath(), ec);
    fs::remove(file.localFolder, ec);
}

void EditedFiles::removeSessionFolder() {
    std::error_code ec;
    // remove_all does not follow symbolic links: only what lies in the folder goes.
    fs::remove_all(sessionFolder_, ec);
}

// The stamp changes when either the modification time (to the nanosecond) or the size changes. The
// ifstream open makes an unreadable file give "---" too, not only a missing one.
std::string localFileDate(const std::string& path) {
    std::ifstream probe(path, std::ios::binary);
    struct stat st {};
    if (!probe || ::stat(path.c_str(), &st) != 0)
        return "---";
    std::ostringstream out;
    out << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << "/" << st.st_size;
    return out.str();
}

std::vector<std::string> programArguments(const std::string& program, const std::string& parameters,
                                          const std::string& file) {
    std::vector<std::string> argv{program};
    // A template of only blanks, or an empty one, counts as no template.
    if (parameters.find_first_not_of(' ') == std::string::npos) {
        argv.push_back(file);
        return argv;
    }
    std::istringstream words(parameters);
    std::string word;
    while (words >> word) {
        std::string arg;
        // Replacement happens after splitting at blanks, so a file path with spaces stays one
        // argument. Example: parameters "-n x%1" and file "/tmp/a" give {program, "-n",
        // "x/tmp/a"}.
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word.compare(i, 2, "%1") == 0) {
                arg += file;
                ++i;
            } else {
                arg += word[i];
            }
        }
        argv.push_back(arg);
    }
    return argv;
}

} // namespace tandrel
