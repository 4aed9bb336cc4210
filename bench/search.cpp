// The search window's walk ("SEAR") against lftp's `find`, on the same loopback server: a tree
// of 10,000 files in 500 folders, every entry reported ("*") and none ("no such name").
// Ours is timed from placing the command to the engine being idle again, on a session that is
// already logged in; lftp's from its start to its exit, so its login is in its figure (a few
// milliseconds on loopback). Usage: bench_search [rounds]   (prints figures, asserts nothing)

#include "core/engine/ops/Search.h"

#include "BenchSession.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTop = 25;
constexpr int kSub = 19; // 25 + 25 * 19 = 500 folders
constexpr int kFilesPerFolder = 20;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int makeTree(const fs::path& root) {
    int files = 0;
    auto fill = [&](const fs::path& folder) {
        for (int i = 0; i < kFilesPerFolder; ++i, ++files)
            testsupport::writeFile(folder / ("file" + std::to_string(i) + ".dat"), "x");
    };
    for (int t = 0; t < kTop; ++t) {
        const fs::path top = root / ("top" + std::to_string(t));
        fill(top);
        for (int s = 0; s < kSub; ++s)
            fill(top / ("sub" + std::to_string(s)));
    }
    return files;
}

class Session : public BenchSession {
public:
    using BenchSession::BenchSession;
    // Seconds for one search, and the number of results.
    std::pair<double, std::size_t> search(const std::string& folder, const std::string& name) {
        window_.clear();
        tandrel::SearchCriteria c;
        c.nameText = name;
        c.startFolder = folder;
        engine_->setSearchCriteria(c);
        const auto start = Clock::now();
        window_.waitFor([&] { return engine_->command.place(tandrel::cmd::Search{}); });
        window_.waitFor([&] { return engine_->command.isIdle(); }, std::chrono::minutes(10));
        const double seconds = since(start);
        std::size_t found = 0;
        for (const auto& e : window_.events<tandrel::ev::SearchFound>())
            found += e.progress.found.size();
        return {seconds, found};
    }
};

double timeCommand(const std::string& cmd) {
    const auto start = Clock::now();
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    const double s = since(start);
    return rc == 0 ? s : -1;
}

template <class Server> void run(const char* label, int rounds) {
    Server server;
    const int files = makeTree(server.root().path());
    std::string home = server.homePath();
    if (home.back() != '/')
        home += '/';
    const std::string lftp = "lftp -c 'set ftp:passive-mode on; open -u " + server.user() + "," +
                             server.password() + " 127.0.0.1:" + std::to_string(server.port()) +
                             "; find " + home + "'";
    Session session(server);
    double all = 1e9, none = 1e9, theirs = 1e9;
    std::size_t found = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto [s1, n1] = session.search(home, "*");
        all = std::min(all, s1);
        found = n1;
        none = std::min(none, session.search(home, "no such name").first);
        const double t = timeCommand(lftp);
        if (t > 0)
            theirs = std::min(theirs, t);
    }
    std::printf(
        "  %-8s %d files, %zu entries found: tandrel \"*\" %.3f s, \"no such name\" %.3f s; "
        "lftp find %.3f s; lftp/tandrel %.2f\n",
        label, files, found, all, none, theirs, theirs / all);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (std::system("command -v lftp >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "lftp is not installed\n");
        return 1;
    }
    if (makeBenchWork().empty())
        return 1;
    std::printf("search: %d folders of %d files on 127.0.0.1, best of %d alternating rounds\n",
                kTop + kTop * kSub, kFilesPerFolder, rounds);
    run<testsupport::VsftpdServer>("vsftpd", rounds);
    run<testsupport::PyFtpServer>("pyftpdlib", rounds);
    return 0;
}
