#include "core/engine/sftp/SftpConnection.h"

#include "core/engine/Reporter.h"
#include "shared/HostInfo.h"

#include <cstdlib>

namespace tandrel {

namespace {

// The password prompt's sound, as for an FTP login that needs one.
constexpr int kPromptSound = 4;

} // namespace

SshPrompts SftpConnection::prompts(HostRecord& host, Reporter& report, Questions questions) {
    SshPrompts p;
    if (questions == Questions::Never) {
        // What the session's login settled stands; anything new is refused, never asked.
        const ThostInfo h = host.get();
        p.hostKey = [trusted = h.trustedOnceHostKey](const HostKeyQuestion& q) {
            return !trusted.empty() && q.sha256Fingerprint == trusted ? HostKeyAnswer::TrustOnce
                                                                      : HostKeyAnswer::Cancel;
        };
        p.passphrase = [given = h.keyPassphrase](const std::string&) -> std::optional<std::string> {
            if (given.empty())
                return std::nullopt;
            return given;
        };
        return p;
    }
    p.hostKey = [&host, &report](const HostKeyQuestion& q) {
        report.post(ev::PlaySound{kPromptSound});
        const HostKeyAnswer answer = report.ask(q).value_or(HostKeyAnswer::Cancel);
        if (answer != HostKeyAnswer::Cancel)
            host.update([&](ThostInfo& h) { h.trustedOnceHostKey = q.sha256Fingerprint; });
        return answer;
    };
    p.passphrase = [&host, &report](const std::string& keyFile) -> std::optional<std::string> {
        report.post(ev::PlaySound{kPromptSound});
        const auto a = report.ask(PassphraseQuestion{keyFile});
        if (!a || !a->ok)
            return std::nullopt;
        host.update([&](ThostInfo& h) { h.keyPassphrase = a->password; });
        return a->password;
    };
    p.password = [&host, &report]() -> std::optional<std::string> {
        report.post(ev::PlaySound{kPromptSound});
        const auto a = report.ask(PasswordQuestion{host.get().username});
        if (!a || !a->ok)
            return std::nullopt;
        // Kept for the session (and saved when the user keeps passwords), as for FTP.
        host.update([&](ThostInfo& h) { h.password = a->password; });
        return a->password;
    };
    return p;
}

bool SftpConnection::open(HostRecord& host, Reporter& report, Questions questions) {
    close();
    const ThostInfo h = host.get();
    SshLogin login;
    login.host = h.host;
    login.port = h.port;
    login.user = h.username;
    login.password = h.password;
    // Named outright: libssh would take the home folder of the account's passwd entry, while
    // the user's (and a test's) HOME is what every other program here goes by.
    const char* home = std::getenv("HOME");
    login.keyFolder = std::string(home ? home : "") + "/.ssh";
    login.knownHostsFile = login.keyFolder + "/known_hosts";
    report.status("Connecting...", "", h.host);
    report.message("Connecting to " + h.host + " port " + std::to_string(h.port) + " (SFTP)...",
                   PaneColor::Black);
    if (!ssh_.open(login, prompts(host, report, questions))) {
        report.message(ssh_.failure(), PaneColor::Red);
        report.status("Disconnected.", "", "");
        // Someone may be between us and the server: a warning the user cannot miss.
        if (ssh_.hostKeyChanged() && questions == Questions::Ask)
            report.errorBox(ssh_.failure());
        return false;
    }
    report.message("Logged in as " + h.username + ".", PaneColor::Green);
    if (!fs_.start(report)) {
        close();
        report.status("Disconnected.", "", "");
        return false;
    }
    return true;
}

void SftpConnection::close() {
    fs_.stop();
    ssh_.close();
}

std::string SftpConnection::description() const {
    const std::string cipher = ssh_.cipher();
    return cipher.empty() ? std::string() : "SSH, " + cipher;
}

} // namespace tandrel
