/*
 * Reads and writes the suite's global settings in the settings store, one value name per setting.
 * The private helpers hold the shared rules for flags, integers and optional flags, and the public
 * accessors only supply the name. Writes of several values go through one transaction. The file
 * also derives program paths from the recorded install folder and makes the per-user work folder.
 */
#include "shared/Settings.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Paths.h"
#include "shared/Text.h"
#include "shared/XdgDirs.h"

#include <cstring>

namespace tandrel {

// Every accessor opens its own Registry. Keeping one per thread would save an SQLite open per
// call, but these are never called per listing row, and a fresh handle always follows
// TANDREL_REGISTRY and can't hold a connection to a store that tests or the setup tool replaced.

namespace {

// Goes through readInt, so an absent flag fails the same way an absent integer does; any stored
// number but 1 reads as off.
bool readFlag(const char* name) {
    return platform::Registry().readInt(kRootKey, name) == 1;
}

void writeFlag(const char* name, bool on) {
    platform::Registry().writeInt(kRootKey, name, on ? 1 : 0);
}

std::int32_t readInteger(const char* name) {
    return platform::Registry().readInt(kRootKey, name);
}

// For the few values that may be absent: absent, or anything but 1, is off.
bool readOptionalFlag(platform::Registry& reg, const char* name) {
    const auto v = reg.readValue(kRootKey, name);
    if (!v)
        return false;
    // The value counts as on whether it was stored as the number 1 or as the text "1".
    return v->type == platform::ValueType::Int ? v->number == 1 : v->text == "1";
}

} // namespace

int getViewStyle() {
    const std::string style = platform::Registry().readString(kRootKey, "viewStyle");
    if (style == "Icon")
        return 0;
    if (style == "List")
        return 2;
    // Any other text, "Details" included, yields 3, so an unknown style falls back to the details
    // view.
    return 3;
}

void setViewStyle(int style) {
    // Maps back to the same three texts that getViewStyle reads; for any other number text stays
    // null and nothing is written.
    const char* text = style == 0 ? "Icon" : style == 2 ? "List" : style == 3 ? "Details" : nullptr;
    if (text)
        platform::Registry().writeString(kRootKey, "viewStyle", text);
}

bool getAddressbarVisible() {
    return readFlag("AddressbarVisible");
}
void setAddressbarVisible(bool visible) {
    writeFlag("AddressbarVisible", visible);
}
bool getFTPMessagesVisible() {
    return readFlag("FTPMessagesVisible");
}
void setFTPMessagesVisible(bool visible) {
    writeFlag("FTPMessagesVisible", visible);
}
bool getStatusbarVisible() {
    return readFlag("StatusbarVisible");
}
void setStatusbarVisible(bool visible) {
    writeFlag("StatusbarVisible", visible);
}
bool getStandardButtonsVisible() {
    return readFlag("StandardButtonsVisible");
}
void setStandardButtonsVisible(bool visible) {
    writeFlag("StandardButtonsVisible", visible);
}
bool getShowTipOfTheDay() {
    return readFlag("showTipOfTheDay");
}
void setShowTipOfTheDay(bool show) {
    writeFlag("showTipOfTheDay", show);
}

bool getCopyURLWPassword() {
    platform::Registry reg;
    return readOptionalFlag(reg, "CopyURLWPassword");
}

bool getCopyURLWPasswordAsked() {
    platform::Registry reg;
    return readOptionalFlag(reg, "CopyURLWPasswordAsked");
}

void setCopyURLWPassword(bool includePassword, bool askAgain) {
    platform::Registry reg;
    reg.transaction([&] {
        reg.writeInt(kRootKey, "CopyURLWPassword", includePassword ? 1 : 0);
        // Stored inverted: the Asked value is 1 when the user chose not to be asked again, so
        // setCopyURLWPassword(true, false) writes 1 and 1.
        reg.writeInt(kRootKey, "CopyURLWPasswordAsked", askAgain ? 0 : 1);
    });
}

std::int32_t getNoopInterval() {
    return readInteger("NoopInterval");
}
std::int32_t getNoopStyle() {
    return readInteger("NoopStyle");
}
std::int32_t getConnectionAttempts() {
    return readInteger("connection_attempts");
}
std::int32_t getRetryTimeout() {
    return readInteger("retry_timeout");
}
std::int32_t getLoginAttempts() {
    return readInteger("login_attempts");
}
std::int32_t getLoginRetryDelay() {
    return readInteger("login_retry_delay");
}
std::int32_t getThreadCount() {
    return readInteger("ThreadCount");
}
std::int32_t getThreadIdleTimeout() {
    return readInteger("ThreadIdleTimeout");
}
std::int32_t getEditModePollInterval() {
    return readInteger("editModePollInterval");
}

std::string getEventSoundFile(int event) {
    platform::Registry reg;
    // "AA-" acts as one switch for all event sounds; only when it reads as on is the event's own
    // value looked up, "AA" followed by the number (event 3 reads "AA3").
    if (!readOptionalFlag(reg, "AA-"))
        return {};
    return reg.readString(kRootKey, "AA" + std::to_string(event));
}

namespace {

std::string logFile(const char* flag, const char* pathName) {
    platform::Registry reg;
    if (!readOptionalFlag(reg, flag))
        return {};
    // The path is trimmed, so a path made only of blanks reads as "" and counts as no log.
    return trimmedText(reg.readString(kRootKey, pathName));
}

} // namespace

std::string getMessageLogFile() {
    return logFile("saveFTPmessages", "saveFTPmessagesPath");
}

std::string getTransferLogFile() {
    return logFile("saveTransferredFiles", "saveTransferredFilesPath");
}

bool hasLauncherArguments(int argc, const char* const* argv) {
    // argv[0] is the program's own name, so exactly one real argument means argc == 2.
    return argc == 2 && std::strcmp(argv[1], "START") == 0;
}

bool isStartedByLauncher(int argc, const char* const* argv) {
    if (!hasLauncherArguments(argc, argv))
        return false;
    try {
        return platform::Registry().keyExists(kRootKey);
    } catch (const platform::RegistryError&) {
        return false; // an unreadable store is the same as no installation
    }
}

std::vector<KeepAliveCommand> readKeepAliveList() {
    platform::Registry reg;
    std::vector<KeepAliveCommand> list;
    // No upper bound: the loop ends only at the first blank or missing command, so entries after a
    // gap are never read.
    for (int n = 1;; ++n) {
        const std::string num = std::to_string(n);
        // A blank command would be sent as an empty line, which servers answer with an error;
        // like a missing one it ends the list.
        std::string command = trimmedText(reg.readString(kStayAliveKey, "c" + num));
        if (command.empty())
            break;
        list.push_back({std::move(command), reg.readInt(kStayAliveKey, "w" + num)});
    }
    return list;
}

void writeKeepAliveList(const std::vector<KeepAliveCommand>& commands) {
    platform::Registry reg;
    // One transaction: a session reading the list meanwhile sees the old or the new one whole.
    reg.transaction([&] {
        // Deleting the whole key first drops stale entries: replacing a list of three with two
        // would otherwise leave c3 behind, and readKeepAliveList would return it as the third
        // command.
        reg.deleteTree(kStayAliveKey);
        reg.createKey(kStayAliveKey);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const std::string num = std::to_string(i + 1);
            reg.writeString(kStayAliveKey, "c" + num, commands[i].command);
            reg.writeInt(kStayAliveKey, "w" + num, commands[i].weight);
        }
    });
}

std::string installDir() {
    const std::string dir = platform::Registry().readString(kRootKey, "InstallDir");
    // An empty folder stays empty so that programPath yields a bare name; "/opt/t" becomes
    // "/opt/t/", while "/opt/t/" is kept as it is.
    return dir.empty() ? dir : ensureTrailingChar(dir, '/');
}

std::string programPath(Program program) {
    // Preset to the core program, so a value outside the listed enumerators still yields a name.
    const char* name = "tandrel-core";
    switch (program) {
    case Program::Core:
        name = "tandrel-core";
        break;
    case Program::Launcher:
        name = "tandrel";
        break;
    case Program::Viewer:
        name = "tandpeek";
        break;
    case Program::Setup:
        name = "tandrel-setup";
        break;
    case Program::Reg:
        name = "tandrel-reg";
        break;
    }
    return installDir() + name;
}

std::string workRoot() {
    const std::string root = xdg::cacheHome() + "/Vorsen/Tandrel/1.2/";
    // Called on every use, so a folder removed while a program runs is made again before the path
    // is handed out.
    xdg::makePrivatePath(root);
    return root;
}

} // namespace tandrel
