// Many small files through the session window, as a person downloads and uploads a folder of
// them: the window (offscreen) against the engine alone on a window that only records, and lftp
// mirror, on the same vsftpd on 127.0.0.1, in interleaved rounds. What the window costs per file (its
// message pane, status bar and painting) shows as the ratio window/engine.
// Usage: bench_window_files [files] [rounds]   (defaults: 1000 files of 4 KiB, 5 rounds)

#include "BenchSession.h"
#include "BenchWindow.h"
#include "core/engine/CommandArgs.h"
#include "core/engine/CommandText.h"
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchpump::Clock;
using benchpump::pumpUntil;
using benchpump::since;

// Takes the vector by value so sorting leaves the caller's times in round order. For an even count
// it picks the upper of the two middle values: four times sorted as 1, 2, 3, 4 give 3. An empty
// vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times one command given as text on the engine that BenchSession sets up. It waits through
// window_ twice: first until the engine takes the command, then until the engine is idle.
class EngineAlone : public BenchSession {
public:
    using BenchSession::BenchSession;
    // The clock starts before the command is placed, so the time includes any wait for the engine
    // to accept it as well as the whole transfer.
    double run(const std::string& cmd) {
        const auto t = Clock::now();
        window_.waitFor([&] { return engine_->command.place(tandrel::commandFromText(cmd)); }, std::chrono::seconds(60));
        window_.waitFor([&] { return engine_->command.isIdle(); }, std::chrono::hours(1));
        return since(t);
    }
};

// Counts regular files at any depth under the folder. If the folder cannot be opened, ec is set
// and the loop never runs, so the count is 0.
std::size_t filesIn(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // The last argument 0 keeps a QT_QPA_PLATFORM that is already set. This has to happen before
    // QApplication is built, because the platform is chosen then.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // An empty path means no work folder could be made, and the run stops with status 1.
    const fs::path work = makeBenchWork();
    if (work.empty())
        return 1;
    QApplication app(argc, argv);

    testsupport::VsftpdServer server;
    const fs::path root = server.root().path();
    std::string home = server.homePath();
    // The login folder gets a trailing slash so that names can be appended directly: a home of
    // /pub becomes /pub/, and home + "small" is /pub/small.
    if (home.back() != '/')
        home += '/';
    // The server-side folder to download holds files f0 to f(files-1), each of 4096 bytes.
    fs::create_directories(root / "small");
    for (int i = 0; i < files; ++i)
        std::ofstream(root / "small" / ("f" + std::to_string(i))) << std::string(4096, 'x');

    tandrel::SessionWindow form;
    benchpump::openSession(form, server, home);
    if (!pumpUntil([&] { return form.engine() && form.engine()->idle(); }, 60)) {
        std::printf("the session window did not log in\n");
        return 1;
    }
    // A session that has run a while has a full pane, and a full pane drops a line for each
    // new one: measured that way from the start.
    tandrel::MessagePane* pane = form.parts().messagePane;
    // Tops the pane up from its current block count to kMaxLines, so that every line a transfer
    // adds pushes an old one out.
    for (int i = pane->document()->blockCount(); i < tandrel::MessagePane::kMaxLines; ++i)
        pane->appendLine("226 Transfer complete.", Qt::darkGreen);
    EngineAlone engine(server);
    // A status of 0 means lftp is on the PATH. Without it, the lftp columns are left out of the
    // report.
    const bool haveLftp = testsupport::runCommand("command -v lftp >/dev/null", nullptr) == 0;

    // The folder to upload, under a new name for each upload so that nothing asks to overwrite.
    const fs::path local = work / "local";
    fs::create_directories(local);
    for (int i = 0; i < files; ++i)
        std::ofstream(local / ("f" + std::to_string(i))) << std::string(4096, 'x');
    // Renames the one local folder instead of copying it, so each upload creates a folder of a new
    // name on the server and there is only ever one set of local files.
    auto uploadAs = [&](const std::string& name) {
        fs::rename(local, work / name);
        return (work / name).string();
    };
    // Moves the folder back to "local" for the next upload, then counts what reached the server
    // under root/name.
    auto uploaded = [&](const std::string& name) {
        fs::rename(work / name, local);
        return filesIn(root / name);
    };

    std::vector<double> windowTimes, engineTimes, lftpTimes;
    std::vector<double> windowUp, engineUp, lftpUp;
    // Each round runs the window, then the engine, then lftp. A slowdown that builds up over time
    // therefore falls on all three, and the medians compare like with like.
    for (int round = 0; round < rounds; ++round) {
        const fs::path down = work / ("round" + std::to_string(round));
        fs::create_directories(down / "window");
        fs::create_directories(down / "engine");

        const auto start = Clock::now();
        // send is retried by pumpUntil until it returns true. That wait counts toward the window's
        // time, just as placing the command does for the engine.
        pumpUntil([&] {
            return form.engine()->send(
                tandrel::cmd::Download{{home + "small"}, (down / "window").string() + "/"});
        }, 60);
        pumpUntil([&] { return form.engine()->idle(); }, 3600);
        windowTimes.push_back(since(start));

        // The engine gets the same source folder and the same destination form as the window's
        // Download, written as command text.
        engineTimes.push_back(engine.run(
            "VDOW" + tandrel::joinCommandItems({home + "small"}, (down / "engine").string() + "/")));

        if (haveLftp) {
            const auto t = Clock::now();
            // Passive mode, with output thrown away. lftp writes into down/lftp, which exists only
            // when lftp ran.
            testsupport::runCommand("lftp -c 'set ftp:passive-mode on; open -u " + server.user() +
                                        "," + server.password() + " 127.0.0.1:" +
                                        std::to_string(server.port()) + "; mirror " + home +
                                        "small " + (down / "lftp").string() + "' >/dev/null 2>&1",
                                    nullptr);
            lftpTimes.push_back(since(t));
        }
        // A short count is reported, but the round's time is still kept in the median.
        for (const char* who : {"window", "engine", "lftp"})
            if (fs::exists(down / who) && filesIn(down / who) != static_cast<std::size_t>(files))
                std::printf("round %d: %s brought %zu of %d files\n", round, who,
                            filesIn(down / who), files);
        // Each round downloads into fresh folders, and this removal keeps the rounds from piling
        // up on disk.
        fs::remove_all(down);

        // Uploads, into the login folder, which the window and the engine both show.
        const std::string tag = std::to_string(round);
        const std::string windowFolder = uploadAs("window" + tag);
        const auto upStart = Clock::now();
        pumpUntil([&] {
            return form.engine()->send(tandrel::cmd::Upload{{windowFolder}});
        }, 60);
        pumpUntil([&] { return form.engine()->idle(); }, 3600);
        windowUp.push_back(since(upStart));
        // This count is taken after the folder is renamed back, so the next uploadAs finds "local"
        // again.
        std::size_t arrived = uploaded("window" + tag);

        const std::string engineFolder = uploadAs("engine" + tag);
        engineUp.push_back(engine.run("VUPL" + tandrel::joinCommandItems({engineFolder})));
        std::size_t arrivedEngine = uploaded("engine" + tag);
        if (arrived != static_cast<std::size_t>(files) ||
            arrivedEngine != static_cast<std::size_t>(files))
            std::printf("round %d: uploads brought %zu and %zu of %d files\n", round, arrived,
                        arrivedEngine, files);
        if (haveLftp) {
            const auto t = Clock::now();
            // mirror -R uploads the local folder, which is back under its own name by now, into a
            // new lftp<round> folder each round.
            testsupport::runCommand("lftp -c 'set ftp:passive-mode on; open -u " + server.user() +
                                        "," + server.password() + " 127.0.0.1:" +
                                        std::to_string(server.port()) + "; mirror -R " +
                                        local.string() + " " + home + "lftp" + tag +
                                        "' >/dev/null 2>&1",
                                    nullptr);
            lftpUp.push_back(since(t));
        }
    }
    std::printf("%d files of 4 KiB, vsftpd on 127.0.0.1, median of %d interleaved rounds\n",
                files, rounds);
    auto report = [&](const char* what, const std::vector<double>& window,
                      const std::vector<double>& alone, const std::vector<double>& lftp) {
        // Files per second is files divided by the median time. window/engine is the engine's time
        // over the window's, so a value below 1 means the window is slower. For example, 1000
        // files with w = 2.0 and e = 1.6 give 500 and 625 files/s and a ratio of 0.80.
        const double w = median(window), e = median(alone);
        std::printf("  %s: session window %5.0f files/s   engine alone %5.0f files/s   "
                    "window/engine %.2f",
                    what, files / w, files / e, e / w);
        if (!lftp.empty())
            std::printf("   lftp mirror %5.0f files/s   window/lftp %.2f", files / median(lftp),
                        median(lftp) / w);
        std::printf("\n");
    };
    report("download", windowTimes, engineTimes, lftpTimes);
    report("upload  ", windowUp, engineUp, lftpUp);
    // Removes the downloaded rounds' parent and the local upload folder. The server's files are
    // left to the VsftpdServer object.
    fs::remove_all(work);
    return 0;
}
