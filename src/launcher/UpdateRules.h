#pragma once
// The update check's decisions, apart from its thread and windows so that tests can ask them
// directly: what to ask the service, what the answers may be, where the archive goes, what may
// be started afterwards, and when updates are the package manager's business.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel::launcher {

// Path of the service below the `updateServer` address.
inline constexpr std::string_view kUpdateServicePath = "/patches/tandrel.php";
inline constexpr std::string_view kChangelogPath = "/changelog.php";

struct VersionNumbers {
    long major = 0, minor = 0, release = 0, build = 0;
};
// "1.2.0.35"; nothing for anything else (also an empty text: a program without a stamp).
std::optional<VersionNumbers> parseVersion(std::string_view text);

// server + "/patches/tandrel.php?x=1&y=2&z=35&what=file". The release number is not sent.
std::string serviceQuery(std::string_view server, const VersionNumbers& installed,
                         std::string_view what);

// The announced size: decimal digits, exactly (the whole answer counts, as for the others).
std::optional<std::int64_t> parseSize(std::string_view answer);

// The archive's file name: the part of the address after its last "/", used only when it is a
// plain name ending in ".zip" (letters, digits, ".", "-", "_", "+"; not hidden). Anything
// else could overwrite a program of the suite or reach out of the installation folder.
std::optional<std::string> archiveFileName(std::string_view address);
// "patch7.zip" -> "patch7": the program the archive brings, started after unpacking.
std::string updateProgramName(std::string_view archiveName);

// The archive's detached signature lies beside it: the archive's address with ".sig" added,
// the 64 raw bytes of an Ed25519 signature over the whole archive.
std::string signatureAddress(std::string_view archiveAddress);
// The public key (PEM) whose signature an archive must carry, built into this launcher from
// the CMake option TANDREL_UPDATE_SIGNING_KEY; "" when the build trusts none.
std::string builtInUpdateSigningKey();

// True when `path` is a regular, executable file (not a link) directly or deeper inside
// `installDir` once both are resolved.
bool isStartableProgram(const std::string& installDir, const std::string& path);

// A folder we can't write, or one that is not ours (installed by the system for everyone):
// updates then come from the package manager.
bool isSystemWideInstall(const std::string& installDir);

// Whole percent of a download, 0 while the size is unknown (0 or less), at most 100.
int progressPercent(std::int64_t received, std::int64_t size);

} // namespace tandrel::launcher
