// Threaded transfers against real servers: the engine expands "DWTH" and "UPTH" into single
// files, and the pool's workers move them on connections of their own.
#include "core/engine/threaded/TransferPool.h"
#include "platform/net/ZeroCopy.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

using namespace servertest;

namespace {

using Tree = std::map<std::string, std::string>; // relative path -> content

// `files` files spread over nested folders, small and of varied sizes (one empty).
Tree makeTree(const fs::path& root, int files) {
    Tree tree;
    for (int i = 0; i < files; ++i) {
        const std::string rel = "d" + std::to_string(i % 5) + "/s" + std::to_string(i % 3) +
                                (i % 2 ? "/deep" : "") + "/f" + std::to_string(i) + ".bin";
        tree[rel] = randomBytes(i == 0 ? 0 : static_cast<std::size_t>(100 + (i * 37) % 4000),
                                static_cast<unsigned>(i));
        writeFile(root / rel, tree[rel]);
    }
    return tree;
}

// Every file of `tree` under `root` with the same bytes, and nothing else.
void expectTree(const fs::path& root, const Tree& tree) {
    std::size_t seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            ++seen;
    EXPECT_EQ(seen, tree.size()) << root;
    for (const auto& [rel, content] : tree) {
        ASSERT_TRUE(fs::exists(root / rel)) << rel;
        EXPECT_TRUE(readFile(root / rel) == content) << rel;
    }
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ThreadedTransfer : public testsupport::EngineFixture {
protected:
    // The servers here are on loopback, where uploads would take the copy loop by default;
    // the kernel's path must meet resume, cancel, cuts and full disks as well.
    ThreadedTransfer() {
        namespace zc = platform::net::zerocopy;
        if (zc::enabled())
            zc::setMode(zc::Mode::Always);
    }
    std::shared_ptr<TransferPool> pool() { return engine->transferPool(); }
    // The workers' own pauses are 10 and 30 seconds; the logic is the same with short ones.
    static constexpr LoginRetries kQuickRetries{3, std::chrono::milliseconds(100), 3,
                                                std::chrono::milliseconds(100)};
    bool start() {
        if (!EngineFixture::start())
            return false;
        engine->setPoolRetries(kQuickRetries);
        return true;
    }

    // Waits until the pool has ended `files` files and is idle again.
    bool waitUntilEnded(std::size_t files, std::chrono::seconds limit = 120s) {
        return window.waitFor(
            [&] {
                auto p = pool();
                return p && p->finished().size() >= files && p->allDone();
            },
            limit);
    }
    std::map<JobOutcome, int> outcomes() {
        std::map<JobOutcome, int> count;
        for (const auto& f : pool()->finished())
            ++count[f.outcome];
        return count;
    }
    JobOutcome outcomeOf(const std::string& name) {
        for (const auto& f : pool()->finished())
            if (jobFileName(f.job.source) == name)
                return f.outcome;
        ADD_FAILURE() << name << " never ended";
        return JobOutcome::Failed;
    }
    // A snapshot with this many transferring workers and queued rows.
    ThreadSnapshot waitForSnapshot(std::size_t workers, std::size_t queued) {
        ThreadSnapshot s;
        EXPECT_TRUE(window.waitFor(
            [&] {
                s = pool() ? pool()->snapshot() : ThreadSnapshot{};
                const auto busy =
                    std::count_if(s.workers.begin(), s.workers.end(),
                                  [](const WorkerRow& r) { return r.status == "Transferring..."; });
                return static_cast<std::size_t>(busy) == workers && s.queued.size() == queued;
            },
            20s))
            << s.workers.size() << " workers, " << s.queued.size() << " queued";
        return s;
    }
};

TEST_F(ThreadedTransfer, ANestedTreeGoesDownAndUpByteIdenticalWithFourWorkers) {
    struct Case {
        const char* kind;
        int passive;
        bool ipv6 = false; // the workers' own logins and data connections on ::1 too
    };
    for (const Case c : {Case{"vsftpd", 1}, Case{"vsftpd", 0}, Case{"pyftpdlib", 1},
                         Case{"vsftpd", 0, true}, Case{"pyftpdlib", 1, true}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.passive ? " passive" : " active") +
                     (c.ipv6 ? " on ::1" : ""));
        std::unique_ptr<FtpServer> server;
        if (std::string(c.kind) == "vsftpd")
            server = std::make_unique<VsftpdServer>(testsupport::VsftpdOptions{c.ipv6, false});
        else
            server = std::make_unique<PyFtpServer>(testsupport::PyFtpOptions{.ipv6 = c.ipv6});
        const Tree tree = makeTree(server->root().path() / "tree", 500);
        fs::create_directory(server->root().path() / "up");
        setting("ThreadCount", 4);
        useServer(*server, "*", c.passive);
        ASSERT_TRUE(start()) << server->log();
        const std::string home = server->homePath() == "/" ? "" : server->homePath();
        TempDir local;

        run(cmd::DownloadThreaded{{home + "/tree"}, local.str() + "/"});
        ASSERT_TRUE(waitUntilEnded(500)) << server->log();
        EXPECT_EQ(pool()->workerCount(), 4);
        EXPECT_EQ(outcomes()[JobOutcome::Completed], 500);
        expectTree(local.path() / "tree", tree);

        // Up again into another folder: the folders are made there first.
        run(cmd::ChangeDir{"" + home + "/up"});
        run(cmd::UploadThreaded{{(local.path() / "tree").string()}});
        ASSERT_TRUE(waitUntilEnded(1000)) << server->log();
        EXPECT_EQ(outcomes()[JobOutcome::Completed], 1000);
        expectTree(server->root().path() / "up/tree", tree);

        // The session stayed where it was and told its pane nothing about the files.
        EXPECT_EQ(engine->currentPath(), home + "/up");
        EXPECT_EQ(window.countLine("RETR " + home + "/tree/d0/s0/f0.bin"), 0);
        engine->quitRequested = true;
        engine->join();
        engine.reset();
    }
}

TEST_F(ThreadedTransfer, ADroppedDataConnectionFailsThatFileOnlyAndTheOthersFinish) {
    PyFtpOptions o;
    o.dropDataAfterBytes = 100000;
    PyFtpServer server(o);
    const std::string big = randomBytes(300000, 1);
    writeFile(server.root().path() / "big.bin", big);
    Tree small;
    for (int i = 0; i < 20; ++i) {
        small["s" + std::to_string(i) + ".bin"] = randomBytes(2000, 10 + i);
        writeFile(server.root().path() / ("s" + std::to_string(i) + ".bin"),
                  small["s" + std::to_string(i) + ".bin"]);
    }
    setting("ThreadCount", 4);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    // A file already there is replaced without a question.
    writeFile(local.path() / "s0.bin", "old");
    std::vector<std::string> items = {"/big.bin"};
    for (const auto& [name, content] : small)
        items.push_back("/" + name);
    run(cmd::DownloadThreaded{items, local.str()});
    ASSERT_TRUE(waitUntilEnded(21)) << server.log();

    EXPECT_EQ(outcomeOf("big.bin"), JobOutcome::Failed);
    EXPECT_EQ(outcomes()[JobOutcome::Completed], 20);
    for (const auto& [name, content] : small)
        EXPECT_TRUE(readFile(local.path() / name) == content) << name;
    EXPECT_NE(readFile(local.path() / "big.bin"), big);
    EXPECT_TRUE(window.questionsAsked().empty());
}

TEST_F(ThreadedTransfer, CancelAllStopsEveryFileAndEmptiesTheQueue) {
    PyFtpOptions o;
    o.slowDataBytesPerSec = 40000;
    PyFtpServer server(o);
    std::vector<std::string> items;
    for (int i = 0; i < 6; ++i) {
        writeFile(server.root().path() / ("f" + std::to_string(i) + ".bin"),
                  randomBytes(150000, static_cast<unsigned>(i)));
        items.push_back("/f" + std::to_string(i) + ".bin");
    }
    setting("ThreadCount", 2);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    run(cmd::DownloadThreaded{items, local.str()});
    waitForSnapshot(2, 4);

    pool()->cancelAll();
    ASSERT_TRUE(waitUntilEnded(6, 20s));
    EXPECT_EQ(outcomes()[JobOutcome::Cancelled], 6);
    // Cancelling everything also drops the connections, and the window is told to hide.
    EXPECT_TRUE(window.waitFor([&] { return !pool()->batchRunning(); }, 10s));
    EXPECT_TRUE(window.waitFor(
        [&] {
            const auto kinds = window.kinds();
            return !kinds.empty() &&
                   kinds.back() == testsupport::RecordingWindowPort::kindOf<ev::PoolWindow>();
        },
        5s));
}

TEST_F(ThreadedTransfer, CancellingSelectedRowsStopsThoseAndTheRestFinish) {
    PyFtpOptions o;
    o.slowDataBytesPerSec = 40000;
    PyFtpServer server(o);
    std::map<std::string, std::string> files;
    std::vector<std::string> items;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        files[name] = randomBytes(150000, static_cast<unsigned>(i));
        writeFile(server.root().path() / name, files[name]);
        items.push_back("/" + name);
    }
    setting("ThreadCount", 2);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    run(cmd::DownloadThreaded{items, local.str()});
    const ThreadSnapshot s = waitForSnapshot(2, 4);

    // The worker row of f0 and the queued rows of f3 and f4.
    CancelSelection selection;
    for (const auto& row : s.workers)
        if (jobFileName(row.source) == "f0.bin")
            selection.running.push_back(row.jobId);
    for (const auto& row : s.queued)
        if (jobFileName(row.source) == "f3.bin" || jobFileName(row.source) == "f4.bin")
            selection.queued.push_back(row.id);
    ASSERT_EQ(selection.running.size(), 1u);
    ASSERT_EQ(selection.queued.size(), 2u);
    pool()->cancelSelected(selection);

    ASSERT_TRUE(waitUntilEnded(6, 60s));
    for (const char* name : {"f0.bin", "f3.bin", "f4.bin"})
        EXPECT_EQ(outcomeOf(name), JobOutcome::Cancelled) << name;
    for (const char* name : {"f1.bin", "f2.bin", "f5.bin"}) {
        EXPECT_EQ(outcomeOf(name), JobOutcome::Completed) << name;
        EXPECT_TRUE(readFile(local.path() / name) == files[name]) << name;
    }
    EXPECT_FALSE(fs::exists(local.path() / "f3.bin"));
}

// One worker and the most there may be: every file arrives, and no worker logs in more than
// once: it stays connected for the files that follow.
TEST_F(ThreadedTransfer, OneAndTwentyWorkersMoveEveryFile) {
    struct Case {
        int count;
        int passive;
    };
    for (const Case c : {Case{1, 1}, Case{20, 1}}) {
        const int count = c.count;
        SCOPED_TRACE(count);
        PyFtpServer server;
        Tree tree;
        std::vector<std::string> items;
        for (int i = 0; i < 60; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            tree[name] = randomBytes(1000 + static_cast<std::size_t>(i), static_cast<unsigned>(i));
            writeFile(server.root().path() / "src" / name, tree[name]);
        }
        setting("ThreadCount", count);
        setting("ThreadIdleTimeout", 1);
        useServer(server, "*", c.passive);
        ASSERT_TRUE(start()) << server.log();
        TempDir local;
        run(cmd::DownloadThreaded{{"/src"}, local.str()});
        ASSERT_TRUE(waitUntilEnded(60)) << server.log();
        EXPECT_EQ(pool()->workerCount(), count);
        for (const auto& f : pool()->finished())
            EXPECT_EQ(f.outcome, JobOutcome::Completed) << f.job.source << ": " << f.detail;
        expectTree(local.path() / "src", tree);
        // The session's login and at most one per worker: a worker logs in for its first file
        // and keeps the connection for the ones that follow. One that starts after the last
        // file was taken has nothing to log in for (the server's log may lag a moment).
        EXPECT_TRUE(window.waitFor([&] { return countOf(server.log(), "logged in.") >= 2; }, 10s));
        EXPECT_TRUE(window.waitFor([&] { return !pool()->batchRunning(); }, 10s));
        const int logins = countOf(server.log(), "logged in.");
        EXPECT_GE(logins, 2) << server.log();
        EXPECT_LE(logins, 1 + count) << server.log();
        engine->quitRequested = true;
        engine->join();
        engine.reset();
    }
}

// Workers that cannot log in give their files back; after a few tries each file is dropped
// with its reason, and nothing waits for ever.
TEST_F(ThreadedTransfer, WorkersThatCannotLogInDropTheirFilesAndNothingHangs) {
    PyFtpServer server;
    for (int i = 0; i < 3; ++i)
        writeFile(server.root().path() / ("f" + std::to_string(i) + ".bin"), "x");
    setting("ThreadCount", 2);
    setting("login_attempts", 1);
    setting("connection_attempts", 1);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    // The pool starts with the host record as it is now.
    record.update([](ThostInfo& h) { h.password = "wrong"; });
    TempDir local;
    const auto started = std::chrono::steady_clock::now();
    run(cmd::DownloadThreaded{{"/f0.bin", "/f1.bin", "/f2.bin"}, local.str()});
    ASSERT_TRUE(waitUntilEnded(3, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 45s);
    EXPECT_EQ(outcomes()[JobOutcome::NotConnected], 3);
    EXPECT_TRUE(fs::is_empty(local.path()));
    // The session itself is not counted as failing: its record is its own.
    EXPECT_EQ(hostInt("127.0.0.1", "FailedLogins"), 0);
}

// A worker connects and logs in by the pool's own rules, not the session's settings: three
// rounds of USER and PASS before it gives the file back.
TEST_F(ThreadedTransfer, WorkersLogInByTheirOwnRulesNotTheSessionSettings) {
    EXPECT_EQ(kWorkerLoginRetries.connectAttempts, 3);
    EXPECT_EQ(kWorkerLoginRetries.connectDelay, 10s);
    EXPECT_EQ(kWorkerLoginRetries.loginRounds, 3);
    EXPECT_EQ(kWorkerLoginRetries.loginDelay, 30s);
    PyFtpServer server;
    writeFile(server.root().path() / "f.bin", "x");
    setting("ThreadCount", 1);
    setting("login_attempts", 1);
    setting("connection_attempts", 1);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    record.update([](ThostInfo& h) { h.password = "wrong"; });
    TempDir local;
    run(cmd::DownloadThreaded{{"/f.bin"}, local.str()});
    ASSERT_TRUE(waitUntilEnded(1, 60s));
    EXPECT_EQ(outcomes()[JobOutcome::NotConnected], 1);
    // The server writes its line just after its reply.
    const int rounds = kQuickRetries.loginRounds * TransferPool::kMaxLoginFailures;
    window.waitFor([&] { return countOf(server.log(), "failed login.") >= rounds; }, 5s);
    EXPECT_EQ(countOf(server.log(), "failed login."), rounds) << server.log();
}

// One folder the server will not make costs only the files that belong in it (and below it);
// the rest of the upload goes.
TEST_F(ThreadedTransfer, AFolderTheServerWillNotMakeSkipsOnlyItsOwnFiles) {
    PyFtpOptions o;
    o.refuse = {"MKD"};
    PyFtpServer server(o);
    fs::create_directories(server.root().path() / "tree/ok");
    TempDir local;
    writeFile(local.path() / "top.txt", "top");
    writeFile(local.path() / "tree/ok/1.txt", "one");
    writeFile(local.path() / "tree/new/2.txt", "two");
    writeFile(local.path() / "tree/new/deeper/3.txt", "three");
    setting("ThreadCount", 2);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    run(cmd::UploadThreaded{
        {(local.path() / "top.txt").string(), (local.path() / "tree").string()}});
    ASSERT_TRUE(waitUntilEnded(2)) << server.log();
    EXPECT_EQ(outcomes()[JobOutcome::Completed], 2);
    EXPECT_EQ(readFile(server.root().path() / "top.txt"), "top");
    EXPECT_EQ(readFile(server.root().path() / "tree/ok/1.txt"), "one");
    EXPECT_FALSE(fs::exists(server.root().path() / "tree/new"));
    const auto lines = window.paneLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         testsupport::RecordingWindowPort::Line{
                             "Can't create remote folder /tree/new/: skipping the 2 file(s) in it.",
                             PaneColor::Red}),
              1);
    EXPECT_EQ(window.countLine("Can't create remote directories, no permission, aborting."), 0);
}

// The window comes up as soon as the files are handed to the pool, and says when the last one
// has ended while idle workers stay connected (the window hides only once they have gone).
TEST_F(ThreadedTransfer, TheWindowShowsAtTheStartAndSaysWhenTheBatchIsDone) {
    PyFtpServer server;
    for (int i = 0; i < 4; ++i)
        writeFile(server.root().path() / ("f" + std::to_string(i) + ".bin"), "small");
    setting("ThreadCount", 2);
    setting("ThreadIdleTimeout", 60);
    std::mutex lock;
    std::optional<std::chrono::steady_clock::time_point> shown;
    window.onEvent = [&](const SessionEvent& e) {
        std::lock_guard guard(lock);
        const auto* w = std::get_if<ev::PoolWindow>(&e);
        if (w && w->shown && !shown)
            shown = std::chrono::steady_clock::now();
    };
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    const auto handedOver = std::chrono::steady_clock::now();
    run(cmd::DownloadThreaded{{"/f0.bin", "/f1.bin", "/f2.bin", "/f3.bin"}, local.str()});
    ASSERT_TRUE(waitUntilEnded(4));
    {
        std::lock_guard guard(lock);
        ASSERT_TRUE(shown.has_value());
        // At once, not with the first of the once-a-second refreshes.
        EXPECT_LT(*shown - handedOver, 500ms);
    }
    ASSERT_TRUE(window.waitFor([&] { return pool()->snapshot().batchDone; }, 500ms));
    const ThreadSnapshot done = pool()->snapshot();
    EXPECT_EQ(done.completedFiles, 4);
    EXPECT_TRUE(done.queued.empty());
    EXPECT_FALSE(done.workers.empty()); // still connected, idle
    for (const auto& w : done.workers)
        EXPECT_EQ(w.jobId, 0u);
    const auto visibility = window.events<ev::PoolWindow>();
    EXPECT_EQ(std::count_if(visibility.begin(), visibility.end(),
                            [](const ev::PoolWindow& w) { return !w.shown; }),
              0);
    engine->quitRequested = true;
    engine->join();
    window.onEvent = nullptr;
}

// A listing with names that would leave the target folder: they are skipped before any worker
// sees them. (The scripted server serves one connection at a time: the worker gets its turn
// once the session has said goodbye.)
TEST_F(ThreadedTransfer, HostileNamesAreSkippedAndNothingLandsOutsideTheTarget) {
    testsupport::ScriptedFtpServer server;
    ASSERT_TRUE(startOnHostileNames(server));
    TempDir outer;
    const fs::path target = outer.path() / "target";
    fs::create_directories(target);
    run(cmd::DownloadThreaded{{"/evil"}, target.string()});
    EXPECT_EQ(window.countLine("Skipping unsafe name: ../escape.txt"), 1);
    EXPECT_EQ(window.countLine("Skipping unsafe name: a/b.txt"), 1);
    const auto p = pool();
    ASSERT_TRUE(p);
    engine->quitRequested = true;
    engine->join();
    ASSERT_TRUE(window.waitFor([&] { return p->finished().size() == 1; }, 30s));
    EXPECT_EQ(p->finished()[0].job.source, "/evil/ok.txt");
    EXPECT_EQ(readFile(target / "evil/ok.txt"), "hello");
    EXPECT_FALSE(fs::exists(target / "escape.txt"));
    EXPECT_FALSE(fs::exists(outer.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(target / "evil/a"));
}

} // namespace
