#pragma once
// A log file the user asked for in the settings: the session appends its message-pane lines or
// its transfer-log lines to it, each behind the local time ("2004-05-06 13:07:09 ").

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

class LogFile {
public:
    // `what` names the log in the error text, e.g. "message log".
    LogFile(std::string what, std::string path);

    // Appends one line; line breaks inside it become blanks, so every line of the file starts
    // with its time. Returns the error text the first time a line cannot be written and nothing
    // otherwise: a broken log is reported once and the session goes on. Safe from any thread.
    std::optional<std::string> append(std::string_view line);

    const std::string& path() const { return path_; }

private:
    std::string what_;
    std::string path_;
    std::atomic<bool> reported_{false};
};

// A "PASS" command line as the file may hold it: the pane shows the command as "PASS *******",
// and any other password line (a raw command typed by the user) is masked the same way.
std::string maskPassword(std::string_view line);

} // namespace tandrel
