// Transfer throughput of the session engine against curl and lftp, on the same vsftpd server on
// loopback, in the same run: one large file down and up on the zero-copy path and on the
// read/write fall-back, curl reading into /dev/null as the ceiling of the machine (curl
// sending /dev/zero as the upload's), then many small files. With --tls: the same file down and up over FTPS (TLS required, PROT P) against
// curl --ssl-reqd and lftp with ftp:ssl-force.
// Usage: bench_transfer [options] [megabytes] [small-files]     (defaults: 1024 and 1000)
//        bench_transfer --tls [megabytes]                       (default: 512)
// Options: --rounds=N (default 5); --only=down or --only=up for one direction of the large
// file, without the small files.

#include "BenchSession.h"
#include "core/engine/CommandArgs.h"
#include "core/engine/CommandText.h"
#include "core/engine/SessionEngine.h"
#include "platform/net/ZeroCopy.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/RecordingWindowPort.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tandrel;
namespace zerocopy = platform::net::zerocopy;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

// Processor seconds (user + system) of this process or of its finished children. On a loaded
// machine they say more about a data path's cost than the wall clock does.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double g_lastCpu = 0; // of the last timed run

double timeCommand(const std::string& cmd) {
    auto t = Clock::now();
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    g_lastCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    if (rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
    return since(t);
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class Session : public BenchSession {
public:
    using BenchSession::BenchSession;
    double run(const std::string& cmd) {
        auto t = Clock::now();
        const double cpu = cpuSeconds(RUSAGE_SELF);
        window_.waitFor([&] { return engine_->command.place(tandrel::commandFromText(cmd)); }, std::chrono::seconds(60));
        window_.waitFor([&] { return engine_->command.isIdle(); }, std::chrono::hours(1));
        g_lastCpu = cpuSeconds(RUSAGE_SELF) - cpu;
        return since(t);
    }
    std::string encryption() const { return engine_->tlsDescription(); }
    // The pane's last lines, for a run that did not move the file.
    std::string lastLines(std::size_t n) const {
        const auto lines = window_.paneTexts();
        std::string out;
        for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i)
            out += "    " + lines[i] + "\n";
        return out;
    }
};

// A figure counts only when the file arrived whole.
bool arrived(const fs::path& file, long megabytes) {
    std::error_code ec;
    return fs::file_size(file, ec) == static_cast<std::uintmax_t>(megabytes) << 20;
}

int kRounds = 5;
using Samples = std::vector<double>;

double median(Samples v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall and processor seconds of one kind of run, a sample per round.
struct Figure {
    Samples wall, cpu;
    void add(double seconds) {
        wall.push_back(seconds);
        cpu.push_back(g_lastCpu);
    }
    double w() const { return median(wall); }
    double c() const { return median(cpu); }
};

// Ratio above 1: we were faster. The processor time is the client's own.
void row(const char* what, double mb, const Figure& ours, const Figure& theirs, const char* who) {
    std::printf("  %-30s tandrel %7.1f MB/s %5.2f cpu-s   %-14s %7.1f MB/s %5.2f cpu-s   "
                "ratio %.2f\n",
                what, mb / ours.w(), ours.c(), who, mb / theirs.w(), theirs.c(),
                theirs.w() / ours.w());
}

void writeBigFile(const fs::path& path, long megabytes) {
    // Real data, not a sparse file: the server must read it like any other file.
    std::ofstream big(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 24);
    for (long i = 0; i < megabytes; ++i)
        big.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Both directions over TLS: the cipher, not the copy, sets the pace here, so what counts is
// how close we come to the other clients with the same server and the same cipher choice.
int tlsMain(long megabytes) {
    const fs::path work = makeBenchWork();
    if (work.empty())
        return 1;
    testsupport::VsftpdServer server(testsupport::VsftpdOptions{.tls = true});
    const fs::path root = server.root().path();
    const std::string home = server.homePath();
    const std::string account = "'" + server.user() + ":" + server.password() + "'";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/%2F";
    const std::string remoteBig = url + home.substr(1) + "/big.bin";
    const double mb = static_cast<double>(megabytes);
    writeBigFile(root / "big.bin", megabytes);
    fs::create_directories(root / "up");
    fs::copy_file(root / "big.bin", work / "local.bin");
    const fs::path down = work / "down";
    fs::create_directories(down);
    std::printf("transfer over TLS: %ld MiB file, vsftpd with TLS required on 127.0.0.1; "
                "median of %d interleaved rounds\n",
                megabytes, kRounds);
    Session session(server, true);
    if (session.encryption().empty()) {
        std::fprintf(stderr, "the session did not log in over TLS\n");
        return 1;
    }
    const bool haveLftp = have("lftp");
    const std::string curl = "curl -s --ssl-reqd -k -u " + account + " ";
    const std::string lftpOpen =
        "lftp -c 'set ftp:ssl-force true; set ftp:ssl-protect-data true; "
        "set ssl:verify-certificate no; set ftp:passive-mode on; open -u " +
        server.user() + "," + server.password() + " 127.0.0.1:" + std::to_string(server.port()) +
        "; ";
    auto fresh = [&](const fs::path& leftover) {
        std::error_code ec;
        fs::remove(leftover, ec);
        ::sync();
    };
    Figure oursDown, curlDown, lftpDown, oursUp, curlUp, lftpUp;
    session.run("CWD " + home + "/up/");
    const std::string download = "VDOW" + joinCommandItems({home + "/big.bin"}, down.string() + "/");
    const std::string upload = "VUPL" + joinCommandItems({(work / "local.bin").string()});
    for (int round = 0; round < kRounds; ++round) {
        fresh(down / "big.bin");
        oursDown.add(session.run(download));
        if (!arrived(down / "big.bin", megabytes)) {
            std::fprintf(stderr, "our TLS download did not arrive whole:\n%s",
                         session.lastLines(12).c_str());
            return 1;
        }
        fresh(down / "big.bin");
        curlDown.add(timeCommand(curl + "-o " + (down / "curl.bin").string() + " " + remoteBig));
        fresh(down / "curl.bin");
        if (haveLftp) {
            lftpDown.add(timeCommand(lftpOpen + "get " + home + "/big.bin -o " +
                                     (down / "lftp.bin").string() + "'"));
            fresh(down / "lftp.bin");
        }
        oursUp.add(session.run(upload));
        if (!arrived(root / "up" / "local.bin", megabytes)) {
            std::fprintf(stderr, "our TLS upload did not arrive whole:\n%s",
                         session.lastLines(12).c_str());
            return 1;
        }
        fresh(root / "up" / "local.bin");
        curlUp.add(timeCommand(curl + "-T " + (work / "local.bin").string() + " " + url +
                               home.substr(1) + "/up/"));
        fresh(root / "up" / "local.bin");
        if (haveLftp) {
            lftpUp.add(timeCommand(lftpOpen + "put " + (work / "local.bin").string() + " -o " +
                                   home + "/up/local.bin'"));
            fresh(root / "up" / "local.bin");
        }
    }
    std::printf("  session: %s\n", session.encryption().c_str());
    row("TLS download", mb, oursDown, curlDown, "curl");
    if (haveLftp)
        row("TLS download", mb, oursDown, lftpDown, "lftp");
    row("TLS upload", mb, oursUp, curlUp, "curl");
    if (haveLftp)
        row("TLS upload", mb, oursUp, lftpUp, "lftp");
    fs::remove_all(work);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0)
            kRounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--only=", 0) == 0)
            only = a.substr(7);
        else
            args.push_back(a);
    }
    if (only != "" && only != "down" && only != "up") {
        std::fprintf(stderr, "--only takes down or up\n");
        return 2;
    }
    if (!args.empty() && args[0] == "--tls")
        return tlsMain(args.size() > 1 ? std::atol(args[1].c_str()) : 512);
    const bool downs = only != "up", ups = only != "down";
    const long megabytes = !args.empty() ? std::atol(args[0].c_str()) : 1024;
    const int smallFiles = only.empty() ? (args.size() > 1 ? std::atoi(args[1].c_str()) : 1000) : 0;
    const fs::path work = makeBenchWork();
    if (work.empty())
        return 1;
    testsupport::VsftpdServer server;
    const fs::path root = server.root().path();
    const std::string home = server.homePath();
    // curl and lftp take the account apart from the address (the password holds an "@"), and
    // "%2F" makes the path absolute rather than relative to the login folder.
    const std::string account = "'" + server.user() + ":" + server.password() + "'";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/%2F";
    const double mb = static_cast<double>(megabytes);
    writeBigFile(root / "big.bin", megabytes);
    fs::create_directories(root / "small");
    for (int i = 0; i < smallFiles; ++i)
        std::ofstream(root / "small" / ("f" + std::to_string(i))) << std::string(4096, 'x');
    const fs::path down = work / "down";
    fs::create_directories(down);

    std::printf("transfer: %ld MiB file and %d files of 4 KiB, vsftpd on 127.0.0.1; "
                "median of %d interleaved rounds, dirty pages synced before each\n",
                megabytes, smallFiles, kRounds);
    Session session(server);
    fs::create_directories(root / "up");
    fs::copy_file(root / "big.bin", work / "local.bin");
    const bool haveLftp = have("lftp");
    const std::string remoteBig = url + home.substr(1) + "/big.bin";
    const std::string lftpOpen = "lftp -c 'set ftp:passive-mode on; open -u " + server.user() +
                                 "," + server.password() + " 127.0.0.1:" +
                                 std::to_string(server.port()) + "; ";
    Figure oursDown, loopDown, ceiling, curlDown, lftpDown, oursUp, loopUp, curlUp, upCeiling, disk;
    long rssGrowth = 0, rssGrowthLoop = 0, rssGrowthUp = 0, rssGrowthUpLoop = 0;
    std::uint64_t zeroCopied = 0;
    auto fresh = [&](const fs::path& leftover) {
        std::error_code ec;
        fs::remove(leftover, ec);
        ::sync();
    };
    session.run("CWD " + home + "/up/");
    const std::string download = "VDOW" + joinCommandItems({home + "/big.bin"}, down.string() + "/");
    const std::string upload = "VUPL" + joinCommandItems({(work / "local.bin").string()});
    // Each round swaps which path goes first, so that neither always follows the same step.
    bool zeroCopyFirst = true;
    const auto bothPaths = [&] {
        return zeroCopyFirst ? std::array{true, false} : std::array{false, true};
    };
    auto downloads = [&] {
        for (bool fast : bothPaths()) {
            zerocopy::setEnabled(fast);
            fresh(down / "big.bin");
            const long rssBefore = residentKiB();
            const std::uint64_t movedBefore = zerocopy::bytesMoved();
            (fast ? oursDown : loopDown).add(session.run(download));
            if (fast)
                zeroCopied += zerocopy::bytesMoved() - movedBefore;
            long& growth = fast ? rssGrowth : rssGrowthLoop;
            growth = std::max(growth, residentKiB() - rssBefore);
        }
        fresh(down / "big.bin");
        curlDown.add(timeCommand("curl -s -u " + account + " -o " + (down / "curl.bin").string() +
                                 " " + remoteBig));
        fresh(down / "curl.bin");
        // The file system's own pace for a file of that size, no network at all.
        disk.add(timeCommand("dd if=/dev/zero bs=1M count=" + std::to_string(megabytes) +
                             " of=" + (down / "dd.bin").string()));
        fresh(down / "dd.bin");
        if (haveLftp) {
            lftpDown.add(timeCommand(lftpOpen + "get " + home + "/big.bin -o " +
                                     (down / "lftp.bin").string() + "'"));
            fresh(down / "lftp.bin");
        }
    };
    // The server is on this machine, so the program's own choice for an upload would be the
    // copy loop every time: sendfile is asked for explicitly to measure it.
    auto uploads = [&] {
        for (bool fast : bothPaths()) {
            zerocopy::setMode(fast ? zerocopy::Mode::Always : zerocopy::Mode::Off);
            const long rssBefore = residentKiB();
            (fast ? oursUp : loopUp).add(session.run(upload));
            long& growth = fast ? rssGrowthUp : rssGrowthUpLoop;
            growth = std::max(growth, residentKiB() - rssBefore);
            fresh(root / "up" / "local.bin");
        }
        curlUp.add(timeCommand("curl -s -u " + account + " -T " + (work / "local.bin").string() +
                               " " + url + home.substr(1) + "/up/"));
        fresh(root / "up" / "local.bin");
        // The upload's ceiling, as /dev/null is the download's: the same bytes read from no
        // file at all, so that all that is left is the server receiving and writing them.
        upCeiling.add(timeCommand("head -c " + std::to_string(megabytes) + "M /dev/zero | curl -s -u " +
                                  account + " -T - " + url + home.substr(1) + "/up/zero.bin"));
        fresh(root / "up" / "zero.bin");
    };
    for (int round = 0; round < kRounds; ++round) {
        ceiling.add(timeCommand("curl -s -u " + account + " -o /dev/null " + remoteBig));
        if (downs)
            downloads();
        if (ups)
            uploads();
        zeroCopyFirst = !zeroCopyFirst;
    }
    zerocopy::setEnabled(true);
    std::printf("  ceiling: curl download to /dev/null %7.1f MB/s", mb / ceiling.w());
    if (downs)
        std::printf("; dd writing the file %7.1f MB/s", mb / disk.w());
    if (ups)
        std::printf("; upload ceiling: curl sending /dev/zero %7.1f MB/s", mb / upCeiling.w());
    std::printf("\n");
    if (downs) {
        row("download, zero-copy", mb, oursDown, ceiling, "ceiling");
        row("download, read/write fall-back", mb, loopDown, ceiling, "ceiling");
        row("download, zero-copy", mb, oursDown, disk, "dd");
        row("download, zero-copy", mb, oursDown, curlDown, "curl");
        if (haveLftp)
            row("download, zero-copy", mb, oursDown, lftpDown, "lftp");
    }
    if (ups) {
        // An upload cannot beat the server receiving and writing the file: its ceiling is the
        // upload of nothing read, next to the download's ceiling for comparison.
        row("upload, sendfile", mb, oursUp, upCeiling, "upload ceiling");
        row("upload, read/write", mb, loopUp, upCeiling, "upload ceiling");
        row("upload, sendfile", mb, oursUp, ceiling, "ceiling");
        row("upload, read/write", mb, loopUp, ceiling, "ceiling");
        row("upload, sendfile", mb, oursUp, curlUp, "curl");
        row("upload, read/write", mb, loopUp, curlUp, "curl");
        std::printf("  (an upload to a server on this machine takes the read/write path unless "
                    "TANDREL_ZERO_COPY=always)\n");
    }
    if (downs)
        std::printf("  bytes moved inside the kernel per zero-copy download: %.0f MiB\n",
                    static_cast<double>(zeroCopied) / kRounds / (1 << 20));
    std::printf("  resident memory growth at most: download zero-copy %ld KiB, fall-back %ld KiB; "
                "upload zero-copy %ld KiB, fall-back %ld KiB\n",
                rssGrowth, rssGrowthLoop, rssGrowthUp, rssGrowthUpLoop);
    if (!only.empty()) {
        fs::remove_all(work);
        return 0;
    }

    const double oursSmall =
        session.run("VDOW" + joinCommandItems({home + "/small"}, (down / "ours").string() + "/"));
    std::printf("  %d small files: tandrel %.0f files/s", smallFiles, smallFiles / oursSmall);
    if (have("lftp")) {
        const double lftpSmall =
            timeCommand("lftp -c 'set ftp:passive-mode on; open -u " + server.user() + "," +
                        server.password() + " 127.0.0.1:" + std::to_string(server.port()) +
                        "; mirror " + home + "/small " + (down / "lftp").string() + "'");
        std::printf("   lftp mirror %.0f files/s   ratio %.2f", smallFiles / lftpSmall,
                    lftpSmall / oursSmall);
    }
    std::printf("\n");
    fs::remove_all(work);
    return 0;
}
