#pragma once
// One accessor per global setting of the settings tree. Each call reads or writes the store
// afresh, so a value changed by another program is seen at once.
//
// Integer getters throw platform::MissingValue when the installer did not create the value.

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// The file list's view: 0 icons, 2 list, 3 details (the list view's own style numbers).
int getViewStyle();
// Only 0, 2 and 3 are stored; other numbers leave the setting as it is.
void setViewStyle(int style);

bool getAddressbarVisible();
void setAddressbarVisible(bool visible);
bool getFTPMessagesVisible();
void setFTPMessagesVisible(bool visible);
bool getStatusbarVisible();
void setStatusbarVisible(bool visible);
bool getStandardButtonsVisible();
void setStandardButtonsVisible(bool visible);
bool getShowTipOfTheDay();
void setShowTipOfTheDay(bool show);

// These two may be absent (the question has never been answered): absent reads as false.
bool getCopyURLWPassword();
bool getCopyURLWPasswordAsked();
void setCopyURLWPassword(bool includePassword, bool askAgain);

std::int32_t getNoopInterval();
std::int32_t getNoopStyle();
std::int32_t getConnectionAttempts();
std::int32_t getRetryTimeout();
std::int32_t getLoginAttempts();
std::int32_t getLoginRetryDelay();
std::int32_t getThreadCount();
std::int32_t getThreadIdleTimeout();
std::int32_t getEditModePollInterval();

// The sound file of event 1..7, "" when sounds are off or the event has none.
std::string getEventSoundFile(int event);

// The log files the user asked for: the file named by saveFTPmessagesPath while
// saveFTPmessages is 1 (the message pane's lines), and by saveTransferredFilesPath while
// saveTransferredFiles is 1 (one line per transferred file). "" when that log is off; an
// absent switch is off.
std::string getMessageLogFile();
std::string getTransferLogFile();

// A session program started by the launcher gets exactly one argument, "START", and finds the
// settings tree in place.
bool isStartedByLauncher(int argc, const char* const* argv);
// The first half of that: the launcher's single argument, without a look at the settings.
bool hasLauncherArguments(int argc, const char* const* argv);

struct KeepAliveCommand {
    std::string command;
    std::int32_t weight = 2; // 1 low, 2 normal, 3 high
    bool operator==(const KeepAliveCommand&) const = default;
};
// Entries 1, 2, ... up to the first missing or blank command; commands come trimmed.
std::vector<KeepAliveCommand> readKeepAliveList();
// Replaces the whole list in one transaction, numbered in the given order.
void writeKeepAliveList(const std::vector<KeepAliveCommand>& commands);

// The installation folder with a trailing "/"; "" when the installer recorded none.
std::string installDir();
enum class Program { Core, Launcher, Viewer, Setup, Reg };
// installDir() + the program's file name; a bare name (found through PATH) without installDir.
std::string programPath(Program program);

// The per-user folder for temporary copies, logs and reports, with a trailing "/". Created
// owner-only when missing, because edited files may hold private data.
std::string workRoot();

} // namespace tandrel
