// Threaded transfers against lftp's parallel mirror, on the same vsftpd server on loopback, in
// the same run: many small files and a few large ones, down and up, four connections each.
// Every run of ours starts with the workers logged out, as lftp's does.
// Usage: bench_threaded [small-files] [large-files] [large-MiB] [rounds]
//        (defaults: 1000 20 50 3)

#include "BenchSession.h"
#include "core/engine/CommandArgs.h"
#include "core/engine/CommandText.h"
#include "core/engine/SessionEngine.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/RecordingWindowPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tandrel;
using namespace std::chrono_literals;

namespace {

constexpr int kConnections = 4;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double timeCommand(const std::string& cmd) {
    const auto t = Clock::now();
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    if (rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
    return since(t);
}

// The recording window checks its conditions every 50 ms, a good part of a small-file run:
// timed waits look every millisecond instead.
template <class Pred> void spin(Pred pred) {
    while (!pred())
        std::this_thread::sleep_for(1ms);
}

class Session : public BenchSession {
public:
    using BenchSession::BenchSession;
    // Waits until the command slot accepts the command, then until the engine is idle again;
    // neither wait has a time limit.
    void run(const std::string& cmd) {
        spin([&] { return engine_->command.place(tandrel::commandFromText(cmd)); });
        spin([&] { return engine_->command.isIdle(); });
    }
    // Seconds from the command until the pool has ended `files` more files.
    double runThreaded(const std::string& cmd, std::size_t files) {
        // The pool can be null before the first threaded command, so the first run skips the wait
        // for a running batch to end.
        auto pool = engine_->transferPool();
        // Workers logged out, as at the start of a session.
        if (pool)
            window_.waitFor([&] { return !pool->batchRunning(); }, 120s);
        // The list of finished files keeps growing from run to run, so only entries past this
        // count belong to this command.
        const std::size_t before = pool ? pool->finished().size() : 0;
        const auto t = Clock::now();
        run(cmd);
        // Fetched again because the command just run may have created the pool.
        pool = engine_->transferPool();
        // Both conditions are needed: the count alone could be reached while other jobs are still
        // active. This wait has no time limit.
        spin([&] { return pool->finished().size() >= before + files && pool->allDone(); });
        const double seconds = since(t);
        std::size_t failed = 0;
        // Works from one copy of the list, counting every entry of this run whose outcome is not
        // Completed; failures are reported but the time is still returned.
        const auto finished = pool->finished();
        for (std::size_t i = before; i < finished.size(); ++i)
            failed += finished[i].outcome != JobOutcome::Completed;
        if (failed)
            std::fprintf(stderr, "%zu files did not complete: %s\n", failed, cmd.c_str());
        return seconds;
    }
};

void makeFiles(const fs::path& folder, int count, std::size_t bytes) {
    fs::create_directories(folder);
    std::string block(bytes, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 24);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("f" + std::to_string(i)), std::ios::binary)
            .write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Errors are ignored, so a missing tree is fine. The sync flushes dirty pages so their writeback
// does not land inside the next timed run.
void removeTree(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    ::sync();
}

// Rates are count over seconds, and the ratio is lftp's time over ours; for example, 2 s for us
// and 3 s for lftp prints 1.50, where above 1 means we were faster.
void row(const char* what, int files, double mib, double ours, double lftp) {
    std::printf("  %-26s tandrel %8.1f files/s %8.1f MiB/s   lftp %8.1f files/s %8.1f MiB/s   "
                "ratio %.2f\n",
                what, files / ours, mib / ours, files / lftp, mib / lftp, lftp / ours);
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric argument reads as 0.
    const int smallFiles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int largeFiles = argc > 2 ? std::atoi(argv[2]) : 20;
    const long largeMiB = argc > 3 ? std::atol(argv[3]) : 50;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    if (std::system("command -v lftp >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "lftp is not installed\n");
        return 1;
    }
    // An empty path means the work folder could not be made.
    const fs::path work = makeBenchWork();
    if (work.empty())
        return 1;
    {
        platform::Registry reg;
        // Written before the Session below is created, with the same connection count that lftp
        // gets through --parallel.
        reg.writeInt(kRootKey, "ThreadCount", kConnections);
        reg.writeInt(kRootKey, "ThreadIdleTimeout", 1);
    }
    testsupport::VsftpdServer server;
    const fs::path root = server.root().path();
    const std::string home = server.homePath();
    makeFiles(root / "small", smallFiles, 4096);
    // Shifting by 20 turns MiB into bytes: 50 becomes 52428800.
    makeFiles(root / "large", largeFiles, static_cast<std::size_t>(largeMiB) << 20);
    // The quote opened here stays open: each lftp command appends its own command and the closing
    // quote.
    const std::string lftp = "lftp -c 'set ftp:passive-mode on; set net:connection-limit 0; "
                             "open -u " +
                             server.user() + "," + server.password() +
                             " 127.0.0.1:" + std::to_string(server.port()) + "; ";

    std::printf("threaded: %d files of 4 KiB and %d files of %ld MiB, %d connections, vsftpd on "
                "127.0.0.1; best of %d alternating rounds\n",
                smallFiles, largeFiles, largeMiB, kConnections, rounds);
    Session session(server);
    struct Set {
        const char* name;
        int files;
        double mib;
        // The 1e9 start lets the first round's time replace it through std::min; index 0 is ours
        // and index 1 is lftp's.
        double down[2] = {1e9, 1e9}, up[2] = {1e9, 1e9}; // ours, lftp
    };
    // 4 KiB per file over 1024 gives MiB: 1000 files make 3.90625 MiB.
    Set sets[] = {{"small", smallFiles, smallFiles * 4.0 / 1024},
                  {"large", largeFiles, static_cast<double>(largeFiles * largeMiB)}};
    const std::string par = " --parallel=" + std::to_string(kConnections) + " ";
    // Each figure keeps the fastest of all rounds, with small and large sets alternating within a
    // round.
    for (int round = 0; round < rounds; ++round) {
        for (Set& s : sets) {
            const fs::path ours = work / "ours", theirs = work / "lftp";
            const std::string remote = home + "/" + s.name;
            // Only our target is recreated, since lftp's mirror is given theirs/<name> as its
            // target.
            removeTree(ours);
            removeTree(theirs);
            fs::create_directories(ours);
            ::sync();
            // The upload below reads ours/<name>, so this download puts the remote folder inside
            // ours.
            s.down[0] = std::min(
                s.down[0],
                session.runThreaded("DWTH" + joinCommandItems({remote}, ours.string() + "/"),
                                    static_cast<std::size_t>(s.files)));
            s.down[1] = std::min(s.down[1], timeCommand(lftp + "mirror" + par + remote + " " +
                                                        (theirs / s.name).string() + "'"));
            // Up from what came down, into folders of their own.
            for (const char* who : {"up-ours", "up-lftp"}) {
                // The upload targets are emptied through the server's root on disk, not over FTP.
                removeTree(root / who);
                fs::create_directories(root / who);
            }
            ::sync();
            // UPTH uploads into the current remote folder, so the session moves to up-ours first
            // and back home afterwards.
            session.run("CWD " + home + "/up-ours");
            s.up[0] = std::min(
                s.up[0], session.runThreaded("UPTH" + joinCommandItems({(ours / s.name).string()}),
                                             static_cast<std::size_t>(s.files)));
            s.up[1] = std::min(s.up[1],
                               timeCommand(lftp + "mirror -R" + par + (theirs / s.name).string() +
                                           " " + home + "/up-lftp/" + s.name + "'"));
            session.run("CWD " + home);
        }
    }
    for (const Set& s : sets) {
        const std::string down = std::string(s.name) + " files, down";
        const std::string up = std::string(s.name) + " files, up";
        row(down.c_str(), s.files, s.mib, s.down[0], s.down[1]);
        row(up.c_str(), s.files, s.mib, s.up[0], s.up[1]);
    }
    std::printf("  (ratio: tandrel's files per second over lftp's; above 1 is faster)\n");
    removeTree(work);
    return 0;
}
