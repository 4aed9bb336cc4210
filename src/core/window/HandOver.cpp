#include "core/window/HandOver.h"

#include "platform/net/HostName.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PasswordStore.h"
#include "shared/PlainHandOver.h"
#include "shared/Scramble.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tandrel {

namespace {

constexpr std::string_view kInitError = "Initialization error!";

// The highest port a link file may name. The site manager has always refused 65535, and the
// files it wrote are what this reads.
constexpr long long kLinkFileMaxPort = 65534;
constexpr long long kMaxPort = 65535;

std::string initialFolder(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    return t.empty() ? std::string("/") : std::string(t);
}

bool readSavePasswords(platform::Registry& reg) {
    try {
        return reg.readInt(kRootKey, "savePasswords") == 1;
    } catch (const platform::MissingValue&) {
        return false; // never remember a password the user was not asked about
    }
}

// Five scrambled lines take a few kilobytes at most; anything much larger is not a link file
// and is not read into memory.
constexpr std::uintmax_t kMaxLinkFileBytes = 64 * 1024;

HandOver halted(HandOver h, std::string reason, std::string_view box = {}) {
    h.halt = true;
    h.haltReason = std::move(reason);
    h.errorBox = std::string(box);
    return h;
}

// Five lines, as the site manager writes them: host, port, user, password, folder, each
// scrambled; an SFTP site adds a sixth, its protocol's word. Windows line ends are accepted
// because the files travel between machines.
HandOver fromLinkFile(platform::Registry& reg, const std::string& file) {
    HandOver h;
    h.source = HandOverSource::LinkFile;
    // Consumed whatever the file holds, so a broken file is not tried again next start.
    reg.writeString(kConnectKey, "File", "");

    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        debugTrace("File doesn't exist. HALT!");
        return halted(std::move(h), "link file missing: " + file, "File doesn't exist");
    }
    // The user opened the file and expects a session: a file that can't be used says why.
    auto refused = [&](const std::string& cause) {
        return halted(std::move(h), "link file " + file + ": " + cause,
                      "The site link file " + file + " can't be used: " + cause + ".");
    };
    if (!std::filesystem::is_regular_file(file, ec))
        return refused("it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return refused("it can't be read (" + ec.message() + ")");
    if (size == 0)
        return refused("it is empty");
    if (size > kMaxLinkFileBytes)
        return refused("it is larger than " + std::to_string(kMaxLinkFileBytes) + " bytes");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return refused(std::string("it can't be read (") + std::strerror(errno) + ")");
    std::array<std::string, 6> lines;
    for (auto& line : lines) {
        if (!std::getline(in, line))
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    std::optional<ConnectProtocol> protocol;
    if (!lines[5].empty()) {
        const auto word = tryUnscrambleText(lines[5]);
        protocol = word ? protocolFromWord(*word) : std::nullopt;
        if (!protocol)
            return refused("line 6 names no protocol this program speaks");
    }
    std::array<std::string, 5> plain;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        auto text = tryUnscrambleText(lines[i]);
        if (!text)
            return refused("line " + std::to_string(i + 1) +
                           " is not scrambled text (the file is damaged or is not a site link "
                           "file)");
        plain[i] = std::move(*text);
    }
    const auto port = parseWholeNumber(plain[1]);
    if (!port || *port < 1 || *port > kLinkFileMaxPort)
        return refused("the port \"" + plain[1].substr(0, 40) +
                       "\" is not a whole number from 1 to " + std::to_string(kLinkFileMaxPort));
    if (plain[0].empty())
        return refused("it names no host");
    if (plain[2].empty())
        return refused("it names no user name");

    h.info.host = plain[0];
    h.info.port = static_cast<std::int32_t>(*port);
    h.info.username = plain[2];
    h.info.password = plain[3];
    h.info.initialDir = initialFolder(plain[4]);
    h.info.savePasswords = readSavePasswords(reg);
    h.protocol = protocol;
    return h;
}

// The file manager's upload: the launcher names the server, the remote folder and the files;
// the account comes from the host's record.
HandOver fromShellUpload(platform::Registry& reg, const std::string& server) {
    HandOver h;
    h.source = HandOverSource::ShellUpload;
    const std::string path = reg.readString(kConnectKey, "shextPath");
    const std::string files = reg.readString(kConnectKey, "shextFiles");
    reg.transaction([&] {
        reg.deleteValue(kConnectKey, "shextServer");
        reg.deleteValue(kConnectKey, "shextPath");
        reg.deleteValue(kConnectKey, "shextFiles");
    });
    h.info.savePasswords = readSavePasswords(reg);
    h.info.host = server;
    const std::string key = hostKey(server);
    const auto portText = tryUnscrambleText(reg.readString(key, "port"));
    const auto user = tryUnscrambleText(reg.readString(key, "username"));
    const auto port = portText ? parseWholeNumber(*portText) : std::nullopt;
    const auto password =
        port && user ? storedPassword(reg, key, {server, static_cast<std::int32_t>(*port), *user})
                     : std::nullopt;
    // Without a usable record there is nothing to connect to.
    if (!port || *port < 1 || *port > kMaxPort || !user || !password)
        return halted(std::move(h), "no usable host record for " + server, kInitError);
    h.info.port = static_cast<std::int32_t>(*port);
    h.info.username = *user;
    h.info.password = *password;
    h.info.initialDir = initialFolder(path);
    h.pendingStartCommand = "VUPL" + files;
    return h;
}

HandOver fromPlain(platform::Registry& reg) {
    HandOver h;
    h.source = HandOverSource::Plain;
    h.info.savePasswords = readSavePasswords(reg);
    auto read = [&](std::string_view name) {
        return tryUnscrambleText(reg.readString(kConnectKey, name));
    };
    const auto host = read("Host");
    const auto portText = read("Port");
    const auto user = read("Username");
    auto password = read("Password");
    const auto dir = read("InitialDir");
    const bool inKeyring = reg.readString(kConnectKey, kPasswordInKeyring) == "1";
    const std::string protocolText = reg.readString(kConnectKey, kHandOverProtocol);
    // Blanked before anything is judged, so a bad hand-over is not met again by the next start.
    reg.transaction([&] {
        reg.writeString(kConnectKey, "Host", "");
        reg.writeString(kConnectKey, "Username", "");
        reg.writeString(kConnectKey, "Password", "");
        reg.writeString(kConnectKey, "InitialDir", "");
        reg.writeString(kConnectKey, "Port", "0");
        reg.deleteValue(kConnectKey, kPasswordInKeyring);
        reg.deleteValue(kConnectKey, kHandOverProtocol);
    });
    if (password && !password->empty())
        reg.dropOldPageImages();
    if (inKeyring) {
        // Taken out at once, whatever else the hand-over holds: it is nobody's saved password.
        // A session without the keyring asks for the password at login.
        const auto keeper = passwordKeeper();
        if (password && password->empty() && keeper)
            password = keeper->read(handOverPasswordKey()).value_or(std::string());
        // The login need not wait for that.
        if (keeper)
            keeper->post([keeper] { keeper->remove(handOverPasswordKey()); });
    }
    if (!host || !portText || !user || !password || !dir)
        return halted(std::move(h), "hand-over value is not scrambled text", kInitError);
    const auto port = parseWholeNumber(*portText);
    if (!port || *port < 1 || *port > kMaxPort)
        return halted(std::move(h), "hand-over port out of range: " + *portText, kInitError);
    if (host->empty())
        return halted(std::move(h), "hand-over without a host", kInitError);
    // A launcher from before SFTP names no protocol; one this program does not know is not
    // guessed at.
    if (!protocolText.empty()) {
        h.protocol = protocolFromWord(protocolText);
        if (!h.protocol)
            return halted(std::move(h), "hand-over protocol unknown: " + protocolText, kInitError);
    }
    h.info.host = *host;
    h.info.port = static_cast<std::int32_t>(*port);
    h.info.username = *user;
    h.info.password = *password;
    h.info.initialDir = initialFolder(*dir);
    return h;
}

} // namespace

std::optional<long long> parseWholeNumber(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

HandOver readHandOver(platform::Registry& reg) {
    const std::string file = reg.readString(kConnectKey, "File");
    const std::string server = reg.readString(kConnectKey, "shextServer");
    HandOver h = !file.empty()     ? fromLinkFile(reg, file)
                 : !server.empty() ? fromShellUpload(reg, server)
                                   : fromPlain(reg);
    if (h.halt) {
        debugTrace("Hand-over refused: " + h.haltReason);
        return h;
    }
    // The connect dialog, link files and addresses may give an IPv6 address in brackets; the
    // session keeps (and files its host record under) the bare address.
    h.info.host = platform::net::bareHostName(h.info.host);
    debugTrace("read info: " + h.info.host + "<>" + std::to_string(h.info.port) + "<>" +
               h.info.username + "<>MASKED PASSWORD<>" + h.info.initialDir);
    return h;
}

} // namespace tandrel
