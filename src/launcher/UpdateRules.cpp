/*
 * Implements the update check's decisions: parsing version stamps and the size answer, building
 * service queries, vetting the archive's file name and the program it brings, and judging the
 * installation folder. The helpers in the unnamed namespace do the strict digit and suffix checks
 * that the public functions share. Only isStartableProgram and isSystemWideInstall look at the
 * file system; the others work on text alone.
 */
#include "launcher/UpdateRules.h"

#include "UpdateSigningKey.h"

#include <charconv>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tandrel::launcher {

namespace {

// Empty text fails, and so does a leading minus, which from_chars would otherwise accept.
bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

bool parseNumber(std::string_view text, long& out) {
    if (!allDigits(text))
        return false;
    // Digits alone can still overflow a long; from_chars then reports an error and the parse
    // fails.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool endsWithZip(std::string_view name) {
    if (name.size() < 4)
        return false;
    // The last four characters are lowered first, so "PATCH.ZIP" passes.
    std::string tail(name.substr(name.size() - 4));
    for (char& ch : tail)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return tail == ".zip";
}

} // namespace

std::string signatureAddress(std::string_view archiveAddress) {
    return std::string(archiveAddress) + ".sig";
}

std::string builtInUpdateSigningKey() {
    return kUpdateSigningKeyPem;
}

// Exactly four parts are needed: a dot must follow each of the first three and none may follow the
// fourth. "1.2.0" fails at the third part, which has no dot, and "1.2.0.35.7" fails at the fourth,
// which still has one.
std::optional<VersionNumbers> parseVersion(std::string_view text) {
    long parts[4];
    for (int i = 0; i < 4; ++i) {
        const size_t dot = text.find('.');
        const bool last = i == 3;
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        if (!parseNumber(last ? text : text.substr(0, dot), parts[i]))
            return std::nullopt;
        if (!last)
            text.remove_prefix(dot + 1);
    }
    return VersionNumbers{parts[0], parts[1], parts[2], parts[3]};
}

std::string serviceQuery(std::string_view server, const VersionNumbers& installed,
                         std::string_view what) {
    std::string base(server);
    // Trailing slashes are trimmed so a server given with a final "/" gets no doubled slash before
    // the service path.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + std::string(kUpdateServicePath) + "?x=" + std::to_string(installed.major) +
           "&y=" + std::to_string(installed.minor) + "&z=" + std::to_string(installed.build) +
           "&what=" + std::string(what);
}

std::optional<std::int64_t> parseSize(std::string_view answer) {
    if (!allDigits(answer))
        return std::nullopt;
    std::int64_t size = 0;
    const auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), size);
    if (ec != std::errc() || end != answer.data() + answer.size())
        return std::nullopt;
    return size;
}

std::optional<std::string> archiveFileName(std::string_view address) {
    const size_t slash = address.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? address : address.substr(slash + 1);
    // An address ending in "/" yields an empty name and is refused, as is a hidden name such as
    // ".zip".
    if (name.size() > 200 || name.empty() || name.front() == '.' || !endsWithZip(name))
        return std::nullopt;
    for (const char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_' ||
                        ch == '+';
        if (!ok)
            return std::nullopt;
    }
    if (updateProgramName(name).empty())
        return std::nullopt;
    return std::string(name);
}

std::string updateProgramName(std::string_view archiveName) {
    // Only the last dot counts: "tool.v2.zip" gives "tool.v2".
    const size_t dot = archiveName.rfind('.');
    return std::string(dot == std::string_view::npos ? archiveName : archiveName.substr(0, dot));
}

bool isStartableProgram(const std::string& installDir, const std::string& path) {
    std::error_code ec;
    const fs::path folder = fs::canonical(installDir, ec);
    if (ec)
        return false;
    // symlink_status sees a link as a link rather than its target, so a link is never a regular
    // file here.
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(own))
        return false;
    // The file's folder, resolved, must be the installation folder or below it.
    const fs::path where = fs::canonical(fs::path(path).parent_path(), ec);
    if (ec)
        return false;
    // A program directly in the folder gives ".", which passes; a folder beside it gives
    // "../other", which fails.
    const auto rel = where.lexically_relative(folder);
    if (rel.empty() || *rel.begin() == "..")
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

bool isSystemWideInstall(const std::string& installDir) {
    struct stat st {};
    // A folder that can't be examined counts as system-wide.
    if (::stat(installDir.c_str(), &st) != 0)
        return true;
    // A writable folder owned by another user is still system-wide.
    return st.st_uid != ::geteuid() || ::access(installDir.c_str(), W_OK) != 0;
}

int progressPercent(std::int64_t received, std::int64_t size) {
    if (size <= 0 || received <= 0)
        return 0;
    if (received >= size)
        return 100;
    // Rounds to the nearest percent: 1 of 3 gives (100+1)/3 = 33, and 999 of 1000 already shows
    // 100.
    return static_cast<int>((received * 100 + size / 2) / size);
}

} // namespace tandrel::launcher
