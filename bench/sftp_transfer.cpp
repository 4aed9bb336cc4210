// SFTP throughput of SftpFs against OpenSSH's sftp (-b) and lftp (sftp://), on the same sshd
// on loopback, in the same run: one large file down and up, then many small files each way.
// Needs root (the sshd fixture makes a test account).
// Each round times every case once per client, in a turning order; the figures are medians.
// Usage: bench_sftp_transfer [megabytes] [small-files] [rounds]   (defaults: 1024, 1000, 3)

#include "core/engine/OpContext.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"
#include "support/SshServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tandrel;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void runQuietly(const std::string& cmd) {
    if (const int rc = std::system((cmd + " >/dev/null 2>&1").c_str()); rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// One thing timed three ways: our client, then the commands for OpenSSH's sftp and for lftp.
struct Case {
    const char* what;
    const char* unit;
    double amount; // in units per second
    std::function<bool()> ours;
    std::string openssh;
    std::string lftp;
};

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
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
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
        runQuietly("sftp -b " + (local.path() / "batch").string() + " " + ssh_opts + " -P " +
                   std::to_string(server.port()) + " " + target);
    };
    const auto lftp = [&](const std::string& commands) {
        runQuietly("lftp -c \"set sftp:connect-program 'ssh -a -x " + ssh_opts + "'; open -u " +
                   server.user() + ", -p " + std::to_string(server.port()) + " sftp://127.0.0.1; " +
                   commands + "\"");
    };
    const fs::path down = local.path() / "down";
    const std::string big = (home / "big.bin").string();
    const std::string bigUp = (local.path() / "local.bin").string();
    const std::string smallUp = (local.path() / "small-up").string();
    const std::string toDown = down.string();
    const std::string toUp = (home / "up").string();
    const double mb = static_cast<double>(megabytes) * 1.048576;
    const auto oursBigDown = [&] {
        OpContext c = relogin();
        return c.fs.download(c, big, (down / "big.bin").string(), false).ok;
    };
    const auto oursBigUp = [&] {
        OpContext c = relogin();
        c.fs.changeFolder(c, toUp);
        return c.fs.upload(c, bigUp, "big.bin", false, 0).ok;
    };
    // Small files: one listing, then each file by itself, as a folder download does.
    const auto oursSmallDown = [&] {
        OpContext c = relogin();
        c.fs.changeFolder(c, (home / "small").string());
        bool ok = true;
        const auto listing = c.fs.list(c).listing;
        for (const ListingRow& r : listing->rows())
            ok = c.fs.download(c, r.name, (down / r.name).string(), false, {}, r.size).ok && ok;
        return ok;
    };
    const auto oursSmallUp = [&] {
        OpContext c = relogin();
        c.fs.changeFolder(c, toUp);
        bool ok = true;
        for (const auto& e : fs::directory_iterator(smallUp))
            ok = c.fs.upload(c, e.path().string(), e.path().filename().string(), false, 0).ok && ok;
        return ok;
    };
    const std::vector<Case> cases = {
        {"download", "MB/s", mb, oursBigDown, "get " + big + " " + toDown,
         "get " + big + " -o " + toDown + "/big.bin"},
        {"upload", "MB/s", mb, oursBigUp, "put " + bigUp + " " + toUp,
         "put " + bigUp + " -o " + toUp + "/local.bin"},
        {"small download", "f/s ", static_cast<double>(smallFiles), oursSmallDown,
         "get -r " + (home / "small").string() + " " + toDown + "/small",
         "mirror " + (home / "small").string() + " " + toDown + "/small"},
        {"small upload", "f/s ", static_cast<double>(smallFiles), oursSmallUp,
         "put -r " + smallUp + " " + toUp + "/small",
         "mirror -R " + smallUp + " " + toUp + "/small"},
    };

    std::printf("sftp transfer: %ld MiB, %d small files of 1000 bytes, sshd on 127.0.0.1, "
                "%d rounds\n",
                megabytes, smallFiles, rounds);
    // Seconds per case and client, one entry a round.
    std::vector<std::array<std::vector<double>, 3>> seconds(cases.size());
    bool oursComplete = true;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            // Who goes first turns with each round: the first run of a case meets a colder
            // page cache and a fuller disk queue than the last.
            for (int i = 0; i < 3; ++i) {
                const int who = (i + round) % 3;
                fs::remove_all(down);
                fs::create_directories(down);
                // The upload folder is the test account's, made anew for each run.
                fs::remove_all(home / "up");
                fs::create_directories(home / "up");
                chownTree(server.user(), home / "up");
                // Nothing written before is still on its way to the disk while a run is timed.
                ::sync();
                const auto t = Clock::now();
                if (who == 0)
                    oursComplete = c.ours() && oursComplete;
                else if (who == 1)
                    openssh(c.openssh);
                else
                    lftp(c.lftp);
                seconds[k][static_cast<std::size_t>(who)].push_back(since(t));
            }
        }
    }
    std::printf("median of each (ours %s), ratio above 1: ours faster\n",
                oursComplete ? "complete" : "FAILED");
    for (const std::string& e : silent.errors())
        std::printf("  error: %s\n", e.c_str());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& s = seconds[k];
        for (std::size_t other = 1; other < 3; ++other) {
            std::vector<double> ratios;
            for (int r = 0; r < rounds; ++r)
                ratios.push_back(s[other][static_cast<std::size_t>(r)] /
                                 s[0][static_cast<std::size_t>(r)]);
            std::printf("  %-15s ours %8.1f %s   %-5s %8.1f %s   ratio %.2f (%.2f-%.2f)\n",
                        cases[k].what, cases[k].amount / median(s[0]), cases[k].unit,
                        other == 1 ? "sftp" : "lftp", cases[k].amount / median(s[other]),
                        cases[k].unit, median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
    }
    return 0;
}
