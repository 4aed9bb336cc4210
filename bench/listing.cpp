// A folder of 100,000 entries on a loopback pyftpdlib server, measured three ways in one run
// (the parser last, so the peak memory of the session is its own):
// (a) the listing parser alone, in lines per second, on the server's own LIST lines;
// (b) the session window: from "RELO" to the rebuilt list painted (offscreen), next to
//     `curl --list-only` (NLST) and a plain `curl` LIST of the same folder, as ratios, and
//     curl's second LIST on one connection (as the window lists on an open session);
// then sorting the 100,000 rows by each key, and the peak resident memory of the session.
// The session lists with MLSD, as it does with any server that offers it; "list" hides MLST
// from the server's FEAT so the session lists with LIST. Peak memory is the process's, so the
// two are compared in two runs.
// "vsftpd" lists the same folder on vsftpd instead (LIST, as vsftpd has no MLSD): the
// production server, whose pace the window should keep.
// Usage: bench_listing [entries] [mlsd|list|vsftpd]   (prints figures, asserts nothing)

#include "core/engine/Listing.h"

#include "BenchWindow.h"
#include "core/engine/ListingParser.h"
#include "core/engine/MlsdListing.h"
#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using benchpump::Clock;
using benchpump::pumpUntil;
using benchpump::since;

double best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds for one curl run; its output goes to `out` when given.
double curlRun(const std::string& options, const std::string& url, std::string* out) {
    const auto start = Clock::now();
    const int rc = testsupport::runCommand("curl -s " + options + " '" + url + "'", out);
    const double s = since(start);
    if (rc != 0)
        std::printf("curl %s exited with %d\n", options.c_str(), rc);
    return s;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string kind = argc > 2 ? argv[2] : "mlsd";
    const bool onVsftpd = kind == "vsftpd";
    const bool machine = kind == "mlsd";
    std::printf("session lists with %s on %s\n", machine ? "MLSD" : "LIST",
                onVsftpd ? "vsftpd" : "pyftpdlib");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testsupport::TempRegistry temp;
    {
        platform::Registry reg(temp.file());
        for (const auto& v : tandrel::kInitialIntegers)
            reg.writeInt(tandrel::kRootKey, v.name, v.value);
    }

    testsupport::PyFtpOptions options;
    if (!machine)
        options.hideFeatures = {"MLST"};
    std::unique_ptr<testsupport::FtpServer> served;
    if (onVsftpd)
        served = std::make_unique<testsupport::VsftpdServer>();
    else
        served = std::make_unique<testsupport::PyFtpServer>(options);
    const testsupport::FtpServer& server = *served;
    const std::string folder = server.root().str() + "/big";
    mkdir(folder.c_str(), 0755);
    const auto fillStart = Clock::now();
    char name[64];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "/file_%06d.%s", i, i % 3 ? "txt" : "tar.gz");
        const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    std::printf("folder of %d empty files made in %.2f s\n", entries, since(fillStart));

    // The account goes apart from the address (vsftpd's password holds an "@"); "%2F" makes
    // the path absolute.
    std::string home = server.homePath();
    if (home.back() != '/')
        home += '/';
    const std::string account = "-u '" + server.user() + ":" + server.password() + "' ";
    const std::string url =
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/%2F" + home.substr(1) + "big/";

    // (b) The session window.
    tandrel::SessionWindow form;
    benchpump::openSession(form, server, home + "big/");
    tandrel::FileListView* list = form.parts().fileList;
    if (!pumpUntil(
            [&] {
                return list->model()->rowCount() == entries && form.engine() &&
                       form.engine()->idle();
            },
            120)) {
        std::printf("the first listing did not arrive (%d rows)\n", list->model()->rowCount());
        return 1;
    }
    std::vector<double> window, nlst, plain, ratio, again;
    // The server's own read of the folder varies by tens of milliseconds from run to run, for
    // curl as for the session: eleven interleaved runs, and the best of each next to the medians.
    constexpr int kRuns = 11;
    for (int run = 0; run < kRuns; ++run) {
        // Timed to the painted list, as a person sees it: the window's own wait for the command
        // (doCommand) also covers the server's closing reply after the list is on screen. Only
        // the old listing's address is kept, so freeing it is timed as in a session.
        const auto start = Clock::now();
        const tandrel::Listing* before = list->model()->listing().get();
        pumpUntil([&] { return form.engine()->send(tandrel::cmd::Reload{}); }, 10);
        pumpUntil([&] { return list->model()->listing().get() != before; }, 120);
        list->detailsView()->viewport()->repaint();
        window.push_back(since(start));
        pumpUntil([&] { return form.engine()->idle(); }, 10);
        nlst.push_back(curlRun(account + "--list-only -o /dev/null", url, nullptr));
        plain.push_back(curlRun(account + "-o /dev/null", url, nullptr));
        ratio.push_back(window.back() / plain.back());
        // A fresh curl meets a fresh vsftpd session process, whose first LIST is sent ~10 ms
        // faster than any later one in the same session; the window lists on a session that has
        // listed before. So curl lists twice on one connection as well, and its own clock times
        // the second listing alone.
        std::string times;
        curlRun(account + "-o /dev/null -o /dev/null -w '%{time_total}\n' '" + url + "'", url,
                &times);
        const auto secondLine = times.find('\n');
        if (secondLine != std::string::npos)
            again.push_back(std::atof(times.c_str() + secondLine + 1));
    }
    std::printf("(b) RELO to painted list: %.3f s (median of %d interleaved runs; %d rows)\n",
                median(window), kRuns, list->model()->rowCount());
    std::printf("    curl --list-only:      %.3f s   ratio window/NLST %.2f\n", median(nlst),
                median(window) / median(nlst));
    std::printf("    curl LIST:             %.3f s   ratio window/LIST %.2f (median of the runs' "
                "ratios %.2f)\n",
                median(plain), median(window) / median(plain), median(ratio));
    std::printf("    best runs:             %.3f s window, %.3f s curl LIST, ratio %.2f\n",
                best(window), best(plain), best(window) / best(plain));
    if (again.size() == window.size())
        std::printf("    curl LIST again on its open connection: %.3f s   ratio window/LIST "
                    "again %.2f\n",
                    median(again), median(window) / median(again));

    // Sorting the rows on screen, each key twice.
    for (const char* key : {"Name", "Size", "Type", "Date", "Permissions"}) {
        double t[2];
        for (double& s : t) {
            const auto start = Clock::now();
            list->sortItems(key);
            list->detailsView()->viewport()->repaint();
            s = since(start);
        }
        std::printf("sort by %-11s %.3f s, again %.3f s\n", key, t[0], t[1]);
    }
    std::printf("peak resident memory of the session: %.1f MB\n", peakRssKb() / 1024.0);

    // (a) The parser alone, on the server's LIST lines; after the session, so the session's peak
    // memory above is its own, not this program's copies of the reply.
    {
        std::string listText;
        curlRun(account, url, &listText);
        std::vector<std::string> folders, files;
        for (std::size_t from = 0; from < listText.size();) {
            std::size_t end = listText.find('\n', from);
            if (end == std::string::npos)
                end = listText.size();
            std::string line = listText.substr(from, end - from);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            (tandrel::isDirectoryLine(line) ? folders : files).push_back(std::move(line));
            from = end + 1;
        }
        std::string().swap(listText);
        // curl cannot ask for MLSD: its lines are made in pyftpdlib's form, one per LIST line.
        std::vector<std::string> mlsdLines;
        if (machine) {
            for (const auto& line : files) {
                const std::size_t blank = line.rfind(' ');
                mlsdLines.push_back("type=file;size=0;perm=radfwMT;modify=20261212201500;" +
                                    line.substr(blank));
            }
            std::vector<std::string>().swap(files);
        }
        std::vector<double> parse;
        std::size_t rows = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            const tandrel::Listing l =
                machine ? tandrel::buildMlsdListing(folders, mlsdLines)
                        : tandrel::buildListing(folders, files, tandrel::currentLocalYear(), {},
                                                tandrel::LineTrace::Off);
            parse.push_back(since(start));
            rows = l.rows().size();
        }
        const double lines = static_cast<double>(folders.size() + files.size() + mlsdLines.size());
        std::printf("(a) %s parser: %.0f lines in %.3f s = %.0f lines/s (%zu rows)\n",
                    machine ? "MLSD" : "LIST", lines, best(parse), lines / best(parse), rows);
    }

    form.engine()->quit();
    pumpUntil([&] { return form.engine()->ended(); }, 10);
    return 0;
}
