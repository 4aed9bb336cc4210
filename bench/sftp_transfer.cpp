// SFTP throughput of SftpFs against OpenSSH's sftp (-b) and lftp (sftp://), on the same sshd
// on loopback, in the same run: one large file down and up, then many small files each way.
// Needs root (the sshd fixture makes a test account).
// Usage: bench_sftp_transfer [megabytes] [small-files]     (defaults: 1024 and 1000)

#include "core/engine/OpContext.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"
#include "support/SshServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tandrel;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double timeCommand(const std::string& cmd) {
    const auto t = Clock::now();
    if (const int rc = std::system((cmd + " >/dev/null 2>&1").c_str()); rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
    return since(t);
}

// Ratio above 1: we were faster.
void row(const char* what, double amount, const char* unit, double ours, double theirs,
         const char* who) {
    std::printf("  %-22s ours %8.1f %s   %-6s %8.1f %s   ratio %.2f\n", what, amount / ours, unit,
                who, amount / theirs, unit, theirs / ours);
}

void writeBigFile(const fs::path& path, long megabytes) {
    const std::string block = testsupport::randomBytes(1 << 20, 11);
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < megabytes; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

void chownTree(const std::string& user, const fs::path& path) {
    testsupport::runCommand("chown -R " + user + " '" + path.string() + "'");
}

} // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 1024;
    const int smallFiles = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (const std::string why = testsupport::SshServer::skipReason(); !why.empty()) {
        std::printf("skipped: %s\n", why.c_str());
        return 0;
    }
    testsupport::SshServer server;
    const fs::path home = server.homePath();
    const testsupport::TempDir local;
    const std::string knownHosts = (local.path() / "known_hosts").string();
    testsupport::writeFile(knownHosts, server.knownHostsLine());

    writeBigFile(home / "big.bin", megabytes);
    fs::create_directories(home / "small");
    for (int i = 0; i < smallFiles; ++i)
        testsupport::writeFile(home / "small" / ("f" + std::to_string(i)), std::string(1000, 'x'));
    fs::create_directories(home / "up");
    chownTree(server.user(), home);
    fs::create_directories(local.path() / "small-up");
    for (int i = 0; i < smallFiles; ++i)
        testsupport::writeFile(local.path() / "small-up" / ("g" + std::to_string(i)),
                               std::string(1000, 'y'));
    writeBigFile(local.path() / "local.bin", megabytes);

    SshLogin login;
    login.port = server.port();
    login.user = server.user();
    login.keyFolder = server.keyFolder();
    login.knownHostsFile = knownHosts;
    login.useAgent = false;
    SilentReporter silent;
    std::atomic<bool> flag{false};
    CancelToken cancel(flag);
    HostRecord record;
    struct Client {
        SshSession ssh;
        SftpFs sftp{ssh};
    };
    std::unique_ptr<Client> client;
    // Each timed run of ours starts with a login of its own, as the other clients' runs do.
    const auto relogin = [&] {
        client.reset();
        client = std::make_unique<Client>();
        if (!client->ssh.open(login, {}) || !client->sftp.start(silent)) {
            std::printf("cannot log in: %s\n", client->ssh.failure().c_str());
            std::exit(1);
        }
        return OpContext{client->sftp, silent, cancel, record};
    };

    const std::string ssh_opts =
        "-o BatchMode=yes -o StrictHostKeyChecking=yes -o UserKnownHostsFile=" + knownHosts +
        " -i " + server.keyFolder() + "/id_ed25519";
    const std::string target = server.user() + "@127.0.0.1";
    const auto openssh = [&](const std::string& batch) {
        testsupport::writeFile(local.path() / "batch", batch + "\n");
        return timeCommand("sftp -b " + (local.path() / "batch").string() + " " + ssh_opts +
                           " -P " + std::to_string(server.port()) + " " + target);
    };
    const auto lftp = [&](const std::string& commands) {
        return timeCommand("lftp -c \"set sftp:connect-program 'ssh -a -x " + ssh_opts +
                           "'; open -u " + server.user() + ", -p " + std::to_string(server.port()) +
                           " sftp://127.0.0.1; " + commands + "\"");
    };
    const std::string down = (local.path() / "down.bin").string();
    const double mb = static_cast<double>(megabytes) * 1.048576;

    std::printf("sftp transfer: %ld MiB, %d small files of 1000 bytes, sshd on 127.0.0.1\n",
                megabytes, smallFiles);
    // Nothing written by the set-up is still on its way to the disk while a run is timed.
    ::sync();
    auto t = Clock::now();
    OpContext cDown = relogin();
    const bool okDown = cDown.fs.download(cDown, (home / "big.bin").string(), down, false).ok;
    const double oursDown = since(t);
    fs::remove(down);
    const double opensshDown = openssh("get " + (home / "big.bin").string() + " " + down);
    fs::remove(down);
    const double lftpDown = lftp("get " + (home / "big.bin").string() + " -o " + down);
    fs::remove(down);

    t = Clock::now();
    OpContext cUp = relogin();
    cUp.fs.changeFolder(cUp, (home / "up").string());
    const bool okUp =
        cUp.fs.upload(cUp, (local.path() / "local.bin").string(), "ours.bin", false, 0).ok;
    const double oursUp = since(t);
    const double opensshUp = openssh("put " + (local.path() / "local.bin").string() + " " +
                                     (home / "up/openssh.bin").string());
    const double lftpUp = lftp("put " + (local.path() / "local.bin").string() + " -o " +
                               (home / "up/lftp.bin").string());
    std::printf("large file (MB/s; %s)\n", okDown && okUp ? "ours complete" : "OURS FAILED");
    row("download", mb, "MB/s", oursDown, opensshDown, "sftp");
    row("download", mb, "MB/s", oursDown, lftpDown, "lftp");
    row("upload", mb, "MB/s", oursUp, opensshUp, "sftp");
    row("upload", mb, "MB/s", oursUp, lftpUp, "lftp");
    fs::remove_all(home / "up");

    // Small files: one listing, then each file by itself, as a folder download does.
    const fs::path smallDown = local.path() / "small-down";
    fs::create_directories(smallDown);
    t = Clock::now();
    OpContext cSmallDown = relogin();
    cSmallDown.fs.changeFolder(cSmallDown, (home / "small").string());
    int moved = 0;
    const auto listing = cSmallDown.fs.list(cSmallDown).listing;
    for (const ListingRow& r : listing->rows())
        moved +=
            cSmallDown.fs.download(cSmallDown, r.name, (smallDown / r.name).string(), false).ok;
    const double oursSmallDown = since(t);
    fs::remove_all(smallDown);
    const double opensshSmallDown =
        openssh("get -r " + (home / "small").string() + " " + smallDown.string());
    fs::remove_all(smallDown);
    const double lftpSmallDown =
        lftp("mirror " + (home / "small").string() + " " + smallDown.string());

    fs::create_directories(home / "small-up");
    chownTree(server.user(), home / "small-up");
    t = Clock::now();
    OpContext cSmallUp = relogin();
    cSmallUp.fs.changeFolder(cSmallUp, (home / "small-up").string());
    for (const auto& e : fs::directory_iterator(local.path() / "small-up"))
        moved +=
            cSmallUp.fs.upload(cSmallUp, e.path().string(), e.path().filename().string(), false, 0)
                .ok;
    const double oursSmallUp = since(t);
    const double opensshSmallUp = openssh("put -r " + (local.path() / "small-up").string() + " " +
                                          (home / "small-up/openssh").string());
    const double lftpSmallUp = lftp("mirror -R " + (local.path() / "small-up").string() + " " +
                                    (home / "small-up/lftp").string());
    std::printf("small files (files/s; ours moved %d of %d)\n", moved, 2 * smallFiles);
    for (const std::string& e : silent.errors())
        std::printf("  error: %s\n", e.c_str());
    row("download", smallFiles, "f/s ", oursSmallDown, opensshSmallDown, "sftp");
    row("download", smallFiles, "f/s ", oursSmallDown, lftpSmallDown, "lftp");
    row("upload", smallFiles, "f/s ", oursSmallUp, opensshSmallUp, "sftp");
    row("upload", smallFiles, "f/s ", oursSmallUp, lftpSmallUp, "lftp");
    return 0;
}
