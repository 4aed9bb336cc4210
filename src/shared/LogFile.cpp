#include "shared/LogFile.h"

#include "shared/Text.h"
#include "shared/Trace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tandrel {

namespace {

constexpr std::string_view kMaskedPass = "PASS *******";

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The file is opened for each line rather than once per session. Lines come at the pace of
// the conversation, so the open costs nothing that matters; a file the user empties, moves
// away or rotates between two lines is simply started again; and nothing stays open that the
// programs this session starts could inherit. O_APPEND with one write per line keeps lines
// whole when two sessions log to the same file.
//
// Returns "" when the line was written, else why not.
std::string writeWhole(const std::string& path, std::string_view text) {
    // O_NOFOLLOW: a link planted where the log should be must not steer the session's lines
    // into another file. O_NONBLOCK: a FIFO nobody reads must not stop the session.
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return errno == ELOOP ? std::string("it is a symbolic link") : errnoText(errno);
    std::string error;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errnoText(errno);
    else if (!S_ISREG(st.st_mode))
        error = "it is not a regular file";
    while (error.empty() && !text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errnoText(errno);
        else
            text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && error.empty())
        error = errnoText(errno);
    return error;
}

} // namespace

std::string maskPassword(std::string_view line) {
    if (line.size() >= 5 && toLowerAscii(line.substr(0, 5)) == "pass " && line != kMaskedPass)
        return std::string(kMaskedPass);
    return std::string(line);
}

LogFile::LogFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)) {}

std::optional<std::string> LogFile::append(std::string_view line) {
    std::string text = Trace::timestamp() + " " + maskPassword(line);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    text += '\n';
    const std::string error = writeWhole(path_, text);
    if (error.empty() || reported_.exchange(true))
        return std::nullopt;
    return "Cannot write the " + what_ + " file " + path_ + ": " + error;
}

} // namespace tandrel
