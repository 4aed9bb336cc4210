#pragma once
// The launcher's place in the desktop session: starting with the session (an autostart entry)
// and opening ftp: addresses (the user's default handler in mimeapps.list).
//
// Both only ever change what is the launcher's own: an autostart entry someone else wrote is
// left alone, and the user's previous handler of ftp: addresses is kept and comes back when the
// launcher stops handling them.

#include <optional>
#include <string>

namespace tandrel::desktop {

// $XDG_CONFIG_HOME/autostart/tandrel.desktop
std::string autostartFile();
// True when the launcher's own entry is there and the desktop is not told to skip it.
bool autostartEnabled();
// Writes the entry (running `launcher` with /BOOT) or removes it. An entry of that name that
// the launcher did not write is never removed. Throws std::runtime_error when writing fails.
void setAutostart(bool on, const std::string& launcher);

inline constexpr char kFtpScheme[] = "x-scheme-handler/ftp";
// The desktop entry the launcher registers as the handler, under $XDG_DATA_HOME/applications.
inline constexpr char kFtpHandlerEntry[] = "tandrel-ftp.desktop";

// $XDG_CONFIG_HOME/mimeapps.list
std::string mimeAppsFile();
// The user's default for `mimeType` (the whole value: desktop ids separated by ";").
std::optional<std::string> defaultApplication(const std::string& mimeType);
// Sets or (with nullopt) removes the user's default for `mimeType`; every other line of the
// file stays as it was. Throws std::runtime_error when the file can't be written.
void setDefaultApplication(const std::string& mimeType, const std::optional<std::string>& ids);

// True when the first desktop id of the ftp: default is one of the launcher's.
bool ftpHandlerIsOurs();
// Makes the launcher the handler of ftp: addresses. A handler that is not the launcher's is
// kept in the settings tree first (the "backup"); when the launcher already handles them
// nothing is backed up, so the user's earlier handler is not overwritten by our own.
void claimFtpHandler(const std::string& launcher);
// Gives ftp: addresses back: the backed-up handler returns, or, when the user had none of
// their own, the desktop's default applies again. A handler that someone else set meanwhile
// stays.
void releaseFtpHandler();

// The value of the settings tree that keeps the user's previous handler ("" = none).
inline constexpr char kFtpBackupValue[] = "ftpHandlerBackup";

// `arg` as one argument of a desktop entry's Exec line.
std::string execArgument(const std::string& arg);

} // namespace tandrel::desktop
