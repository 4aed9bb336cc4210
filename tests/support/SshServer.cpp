#include "support/SshServer.h"

#include "platform/net/TcpListener.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

const char* const kSshd = "/usr/sbin/sshd";

// One account per test process, so that two test programs running at once do not share one.
std::string accountName() {
    return "tandrelsftp" + std::to_string(::getpid());
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// The account tools lock /etc/passwd and give up at once when another test program holds the
// lock: they are tried again for a few seconds.
void run(const std::string& cmd) {
    std::string out;
    for (int attempt = 0; attempt < 50; ++attempt) {
        out.clear();
        if (runCommand(cmd + " 2>&1", &out) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error(cmd + " failed:\n" + out);
}

// For an account that may not be there: its absence is no failure.
void removeAccount(const std::string& user) {
    std::string out;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (runCommand("id -u " + user + " >/dev/null 2>&1") != 0 ||
            runCommand("userdel " + user + " 2>&1", &out) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

std::string SshServer::skipReason() {
    if (::geteuid() != 0)
        return "the SFTP tests make a test account, which needs root";
    if (::access(kSshd, X_OK) != 0)
        return std::string(kSshd) + " is missing (scripts/install-deps installs openssh-server)";
    return {};
}

SshServer::SshServer() : FtpServer(accountName(), "pass-" + accountName()) {
    const fs::path dir = work().path();
    fs::create_directories(dir / "client");
    const std::string hostPub = makeKey((dir / "host_ed25519").string());
    makeKey((dir / "other_ed25519").string());
    const std::string clientPub = makeKey((dir / "client/id_ed25519").string());
    std::ofstream(dir / "authorized_keys") << clientPub;
    makeAccount();

    platform::net::TcpListener probe(host_);
    port_ = probe.port();
    probe.close();
    std::ofstream(dir / "sshd_config")
        << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
        << "HostKey " << (dir / "host_ed25519").string() << "\n"
        << "PidFile none\nUsePAM no\nStrictModes no\n"
        << "AuthorizedKeysFile " << (dir / "authorized_keys").string() << "\n"
        << "PubkeyAuthentication yes\nPasswordAuthentication yes\n"
        << "KbdInteractiveAuthentication no\nPermitRootLogin no\n"
        << "AllowUsers " << user() << "\nSubsystem sftp internal-sftp\n"
        << "LogLevel VERBOSE\n";
    // sshd insists on its privilege separation folder; Debian makes it only when the service
    // starts, which on a test machine it never does.
    fs::create_directories("/run/sshd");
    spawn({kSshd, "-D", "-e", "-f", (dir / "sshd_config").string()});
    waitUntilServing(false);
}

SshServer::~SshServer() {
    stop();
    removeAccount(user());
}

std::string SshServer::makeKey(const std::string& path) const {
    run("ssh-keygen -q -t ed25519 -N '' -C tandrel-test -f " + quoted(path));
    return readFile(path + ".pub");
}

void SshServer::makeAccount() {
    removeAccount(user()); // left over by a process of the same number that crashed
    run("useradd -M -N -d " + quoted(homePath()) + " -s /bin/sh " + user());
    run("echo " + quoted(user() + ":" + password()) + " | chpasswd");
    // The home is a temporary folder of root's: the account must own it and reach it.
    run("chown " + user() + " " + quoted(homePath()));
    ::chmod(homePath().c_str(), 0755);
    ::chmod(work().path().c_str(), 0755);
}

std::string SshServer::knownHostsLine() const {
    return "[127.0.0.1]:" + std::to_string(port_) + " " +
           readFile(work().path() / "host_ed25519.pub");
}

std::string SshServer::otherHostKey() const {
    return readFile(work().path() / "other_ed25519.pub");
}

} // namespace testsupport
