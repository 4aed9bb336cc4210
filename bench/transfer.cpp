// Transfer throughput of the session engine against curl and lftp, on the same vsftpd server on
// loopback, in the same run: one large file down and up, then many small files.
// Usage: bench_transfer [megabytes] [small-files]     (defaults: 1024 and 1000)

#include "BenchSession.h"
#include "core/engine/CommandArgs.h"
#include "core/engine/TFTPThread.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/RecordingWindowPort.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tandrel;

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

double timeCommand(const std::string& cmd) {
    auto t = Clock::now();
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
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
        window_.waitFor([&] { return engine_->command.place(cmd); }, std::chrono::seconds(60));
        window_.waitFor([&] { return engine_->command.isIdle(); }, std::chrono::hours(1));
        return since(t);
    }
};

void row(const char* what, double mb, double ours, double theirs, const char* who) {
    std::printf("  %-34s tandrel %8.1f MB/s   %-5s %8.1f MB/s   ratio %.2f\n", what, mb / ours, who,
                mb / theirs, theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 1024;
    const int smallFiles = argc > 2 ? std::atoi(argv[2]) : 1000;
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
    {
        // Real data, not a sparse file: the server must read it like any other file.
        std::ofstream big(root / "big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 2654435761u >> 24);
        for (long i = 0; i < megabytes; ++i)
            big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    fs::create_directories(root / "small");
    for (int i = 0; i < smallFiles; ++i)
        std::ofstream(root / "small" / ("f" + std::to_string(i))) << std::string(4096, 'x');
    const fs::path down = work / "down";
    fs::create_directories(down);

    std::printf("transfer: %ld MiB file and %d files of 4 KiB, vsftpd on 127.0.0.1; "
                "best of 3 alternating rounds, page cache flushed before each\n",
                megabytes, smallFiles);
    Session session(server);
    fs::create_directories(root / "up");
    fs::copy_file(root / "big.bin", work / "local.bin");
    const bool haveLftp = have("lftp");
    double oursDown = 1e9, curlDown = 1e9, lftpDown = 1e9, oursUp = 1e9, curlUp = 1e9;
    long rssGrowth = 0;
    auto fresh = [&](const fs::path& leftover) {
        std::error_code ec;
        fs::remove(leftover, ec);
        ::sync();
    };
    for (int round = 0; round < 3; ++round) {
        fresh(down / "big.bin");
        const long rssBefore = residentKiB();
        oursDown = std::min(oursDown, session.run("VDOW" + joinCommandItems({home + "/big.bin"},
                                                                            down.string() + "/")));
        rssGrowth = std::max(rssGrowth, residentKiB() - rssBefore);
        fresh(down / "big.bin");
        curlDown = std::min(curlDown, timeCommand("curl -s -u " + account + " -o " +
                                                  (down / "curl.bin").string() + " " + url +
                                                  home.substr(1) + "/big.bin"));
        fresh(down / "curl.bin");
        if (haveLftp) {
            lftpDown = std::min(
                lftpDown,
                timeCommand("lftp -c 'set ftp:passive-mode on; open -u " + server.user() + "," +
                            server.password() + " 127.0.0.1:" + std::to_string(server.port()) +
                            "; get " + home + "/big.bin -o " + (down / "lftp.bin").string() + "'"));
            fresh(down / "lftp.bin");
        }
        session.run("CWD " + home + "/up/");
        oursUp = std::min(oursUp,
                          session.run("VUPL" + joinCommandItems({(work / "local.bin").string()})));
        fresh(root / "up" / "local.bin");
        curlUp = std::min(curlUp, timeCommand("curl -s -u " + account + " -T " +
                                              (work / "local.bin").string() + " " + url +
                                              home.substr(1) + "/up/"));
        fresh(root / "up" / "local.bin");
    }
    row("download", mb, oursDown, curlDown, "curl");
    if (haveLftp)
        row("download", mb, oursDown, lftpDown, "lftp");
    row("upload", mb, oursUp, curlUp, "curl");
    std::printf("  resident memory growth during a download: %ld KiB at most\n", rssGrowth);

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
