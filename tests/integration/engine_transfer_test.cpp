// Downloads and uploads of files and folder trees through the engine, against real servers.
#include "platform/net/ZeroCopy.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace servertest;

namespace {

// A tree of nested folders and files of several sizes, the same for every test.
std::map<std::string, std::string> sampleTree() {
    return {
        {"tree/a.txt", "alpha\n"},
        {"tree/empty.bin", ""},
        {"tree/sub/b.bin", randomBytes(300000, 1)},
        {"tree/sub/deeper/c.bin", randomBytes(70000, 2)},
        {"tree/name with blanks.txt", "blanks\n"},
    };
}

void writeTree(const fs::path& root, const std::map<std::string, std::string>& tree) {
    for (const auto& [rel, content] : tree)
        writeFile(root / rel, content);
}

void expectTree(const fs::path& root, const std::map<std::string, std::string>& tree) {
    for (const auto& [rel, content] : tree) {
        ASSERT_TRUE(fs::exists(root / rel)) << rel;
        EXPECT_TRUE(readFile(root / rel) == content) << rel;
    }
}

class EngineTransfer : public testsupport::EngineFixture {
protected:
    // The servers here are on loopback, where uploads would take the copy loop by default;
    // the kernel's path must meet resume, cancel, cuts and full disks as well.
    EngineTransfer() {
        namespace zc = platform::net::zerocopy;
        if (zc::enabled())
            zc::setMode(zc::Mode::Always);
    }
    int countStarting(const std::string& prefix) const {
        int n = 0;
        for (const auto& line : window.paneTexts())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Transfer-log rows holding `part` (the time stamp in front varies).
    int logged(const std::string& part) const {
        int n = 0;
        for (const auto& line : Trace::instance().transferLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::string remote(const testsupport::FtpServer& s, const std::string& rel) {
        std::string home = s.homePath();
        if (home.back() != '/')
            home += '/';
        return home + rel;
    }
};

TEST_F(EngineTransfer, FolderTreesGoBothWaysIntact) {
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        std::unique_ptr<testsupport::FtpServer> server;
        if (vsftpd)
            server = std::make_unique<VsftpdServer>();
        else
            server = std::make_unique<PyFtpServer>();
        const auto tree = sampleTree();
        writeTree(server->root().path(), tree);
        fs::create_directories(server->root().path() / "tree/sub/empty");
        useServer(*server);
        ASSERT_TRUE(start()) << server->log();
        run(cmd::ChangeDir{remote(*server, "")});
        TempDir local;
        const int windows = window.count<ev::TransferWindow>();
        const int downloaded = window.countLine("Downloaded 5 files.");
        const int opened = countStarting("150 ");
        const int closed = countStarting("226 ");
        run(cmd::Download{{remote(*server, "tree")}, local.str() + "/"});
        expectTree(local.path(), tree);
        EXPECT_TRUE(fs::is_directory(local.path() / "tree/sub/empty"));
        EXPECT_EQ(window.countLine("Downloaded 5 files."), downloaded + 1);
        EXPECT_EQ(window.count<ev::TransferWindow>(), windows + 2);
        EXPECT_GE(window.count<ev::TransferProgress>(), 4);
        // Each file's exchange is in the pane; the walk of the folders is not.
        EXPECT_EQ(window.countLine("RETR " + remote(*server, "tree/sub/deeper/c.bin")), 1);
        EXPECT_EQ(countStarting("150 "), opened + 5);
        EXPECT_EQ(countStarting("226 "), closed + 5);
        EXPECT_EQ(window.countLine("CWD " + remote(*server, "tree/sub/")), 0);
        // The log has a Queued row for every row of the queue, folders included.
        EXPECT_EQ(logged(" DOWNLOAD \tQueued\t\t" + remote(*server, "tree/sub") + "\t"), 1);
        EXPECT_EQ(logged(" DOWNLOAD \tQueued\t\t" + remote(*server, "tree/a.txt") + "\t"), 1);

        // Back up into a new folder of the server.
        run(cmd::ChangeDir{remote(*server, "")});
        fs::create_directories(server->root().path() / "back");
        run(cmd::ChangeDir{remote(*server, "back/")});
        const std::string before = engine->currentPath();
        const int uploaded = window.countLine("Uploaded 5 files.");
        const int stored = window.countLine("STOR c.bin");
        run(cmd::Upload{{(local.path() / "tree").string()}});
        expectTree(server->root().path() / "back", tree);
        EXPECT_TRUE(fs::is_directory(server->root().path() / "back/tree/sub/empty"));
        EXPECT_EQ(window.countLine("Uploaded 5 files."), uploaded + 1);
        EXPECT_EQ(window.countLine("STOR c.bin"), stored + 1);
        EXPECT_EQ(logged(" UPLOAD \tQueued\t\t" + (local.path() / "tree").string() + "\t"), 1);
        EXPECT_EQ(engine->currentPath(), before);
        engine->quitRequested = true;
        engine->join();
    }
}

TEST_F(EngineTransfer, ExistingTargetsAskAndResume) {
    PyFtpServer server;
    const std::string big = randomBytes(2'000'000, 3);
    writeFile(server.root().path() / "d/one.bin", big);
    writeFile(server.root().path() / "d/two.bin", big);
    writeFile(server.root().path() / "d/three.bin", big);
    writeFile(server.root().path() / "d/new.bin", "new");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    for (const char* n : {"one.bin", "two.bin", "three.bin"})
        writeFile(local.path() / "d" / n, "old");

    // "No to All" asks once, skips the three, still takes the new file; skipped files are not
    // counted.
    window.queueOverwrite("No to All");
    run(cmd::Download{{"/d"}, local.str()});
    EXPECT_EQ(window.questionsAsked().size(), 1u);
    // The question shows the local file's own time, seconds included.
    {
        ASSERT_EQ(window.overwriteQuestions().size(), 1u);
        const auto q = window.overwriteQuestions()[0];
        struct stat st {};
        ASSERT_EQ(::stat((local.path() / "d" / q.fileName).c_str(), &st), 0);
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        char text[32];
        std::strftime(text, sizeof text, "modified: %Y-%m-%d %H:%M:%S", &tm);
        EXPECT_EQ(q.existingDate, text);
    }
    EXPECT_EQ(readFile(local.path() / "d/one.bin"), "old");
    EXPECT_EQ(readFile(local.path() / "d/new.bin"), "new");
    EXPECT_EQ(window.countLine("Downloaded 1 file."), 1);

    // A partial file resumes: the question offers Resume, the auto-resume offer follows once.
    fs::resize_file(local.path() / "d/one.bin", 0);
    writeFile(local.path() / "d/one.bin", big.substr(0, 123457));
    window.queueOverwrite("Resume");
    window.autoresumeAnswer = AutoresumeChoice::Yes;
    run(cmd::Download{{"/d/one.bin"}, local.str() + "/d/"});
    EXPECT_EQ(window.questionsAsked().back(), "autoresume");
    EXPECT_EQ(window.questionsAsked()[window.questionsAsked().size() - 2],
              "overwrite:one.bin:resumable");
    EXPECT_TRUE(readFile(local.path() / "d/one.bin") == big);
    EXPECT_EQ(platform::Registry(temp.file()).readInt(kRootKey, "autoresume"), 1);

    // From now on a partial file resumes without a question; a complete one still asks, with
    // Resume disabled.
    const size_t asked = window.questionsAsked().size();
    writeFile(local.path() / "d/two.bin", big.substr(0, 999));
    window.queueOverwrite("No");
    run(cmd::Download{{"/d/two.bin", "/d/one.bin"}, local.str() + "/d/"});
    EXPECT_TRUE(readFile(local.path() / "d/two.bin") == big);
    ASSERT_EQ(window.questionsAsked().size(), asked + 1);
    EXPECT_EQ(window.questionsAsked().back(), "overwrite:one.bin");
}

TEST_F(EngineTransfer, UploadResumeAndNoToAllCounts) {
    PyFtpServer server;
    const std::string content = randomBytes(1'500'000, 4);
    writeFile(server.root().path() / "part.bin", content.substr(0, 400000));
    useServer(server);
    TempDir local;
    writeFile(local.path() / "part.bin", content);
    ASSERT_TRUE(start()) << server.log();
    platform::Registry(temp.file()).writeInt(kRootKey, "autoresume", 1);
    engine->quitRequested = true;
    engine->join();
    ASSERT_TRUE(start()); // a new session reads the setting

    run(cmd::Upload{{(local.path() / "part.bin").string()}});
    EXPECT_TRUE(window.questionsAsked().empty());
    EXPECT_TRUE(readFile(server.root().path() / "part.bin") == content);
    EXPECT_EQ(window.countLine("Uploaded 1 file."), 1);

    window.queueOverwrite("No");
    run(cmd::Upload{{(local.path() / "part.bin").string()}});
    EXPECT_EQ(window.countLine("Uploaded 0 files."), 1);

    // HUPL shows no progress window but still reports.
    const int shown = window.count<ev::TransferWindow>();
    writeFile(local.path() / "quiet.txt", "q");
    run(cmd::Upload{{(local.path() / "quiet.txt").string()}, false});
    EXPECT_EQ(window.count<ev::TransferWindow>(), shown + 1); // only the hide
    EXPECT_EQ(readFile(server.root().path() / "quiet.txt"), "q");
}

TEST_F(EngineTransfer, HiddenFilesAreSkipped) {
    PyFtpServer server;
    writeFile(server.root().path() / "h/keep.txt", "k");
    writeFile(server.root().path() / "h/secret.log", "s");
    writeFile(server.root().path() / "h/.private", "p");
    HiddenItems hidden;
    hidden.setLists({{".private", "*"}}, {".log"});
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    engine->setHiddenItems(hidden);
    TempDir local;
    run(cmd::Download{{"/h"}, local.str()});
    EXPECT_TRUE(fs::exists(local.path() / "h/keep.txt"));
    EXPECT_FALSE(fs::exists(local.path() / "h/secret.log"));
    EXPECT_FALSE(fs::exists(local.path() / "h/.private"));
    EXPECT_EQ(window.countLine("Skipping hidden file: secret.log"), 1);
    EXPECT_EQ(window.countLine("Skipping hidden file: .private"), 1);
}

TEST_F(EngineTransfer, CutDeletesOnlyWhatWasUploaded) {
    PyFtpServer server;
    writeFile(server.root().path() / "exists.txt", "remote");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    writeFile(local.path() / "exists.txt", "local");
    writeFile(local.path() / "fresh.txt", "fresh");
    writeFile(local.path() / "dir/x.txt", "x");
    window.queueOverwrite("No"); // exists.txt is skipped, so it must stay
    run(cmd::CutPaste{{(local.path() / "exists.txt").string(),
                          (local.path() / "fresh.txt").string(), (local.path() / "dir").string()}});
    EXPECT_TRUE(fs::exists(local.path() / "exists.txt"));
    EXPECT_FALSE(fs::exists(local.path() / "fresh.txt"));
    EXPECT_FALSE(fs::exists(local.path() / "dir"));
    EXPECT_EQ(readFile(server.root().path() / "fresh.txt"), "fresh");
    EXPECT_EQ(readFile(server.root().path() / "dir/x.txt"), "x");
    EXPECT_EQ(readFile(server.root().path() / "exists.txt"), "remote");
}

TEST_F(EngineTransfer, DroppedDataConnectionKeepsWhatArrivedAndResumes) {
    const std::string content = randomBytes(1'000'000, 5);
    TempDir local;
    {
        PyFtpOptions o;
        o.dropDataAfterBytes = 300000;
        PyFtpServer server(o);
        writeFile(server.root().path() / "f.bin", content);
        useServer(server);
        ASSERT_TRUE(start()) << server.log();
        run(cmd::Download{{"/f.bin"}, local.str()});
        const auto got = readFile(local.path() / "f.bin");
        EXPECT_GT(got.size(), 0u);
        EXPECT_LT(got.size(), content.size());
        EXPECT_TRUE(content.compare(0, got.size(), got) == 0);
        engine->quitRequested = true;
        engine->join();
    }
    PyFtpServer server;
    writeFile(server.root().path() / "f.bin", content);
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    window.queueOverwrite("Resume");
    run(cmd::Download{{"/f.bin"}, local.str()});
    EXPECT_TRUE(readFile(local.path() / "f.bin") == content);
}

TEST_F(EngineTransfer, FullDiskIsReportedAndNothingElseIsLost) {
    PyFtpServer server;
    writeFile(server.root().path() / "f.bin", randomBytes(200000, 6));
    writeFile(server.root().path() / "g.bin", "g");
    useServer(server);
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& t) { boxes.push_back(t); };
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    // Every write to /dev/full fails with "no space left on device".
    fs::create_symlink("/dev/full", local.path() / "f.bin");
    writeFile(local.path() / "keep.txt", "keep");
    window.queueOverwrite("Yes");
    run(cmd::Download{{"/f.bin", "/g.bin"}, local.str()});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Disk full writing '" + (local.path() / "f.bin").string() +
                            "'. Free up some diskspace and try again.");
    EXPECT_EQ(window.countLine("Downloaded cancelled."), 1);
    EXPECT_EQ(readFile(local.path() / "keep.txt"), "keep");
    // The session goes on.
    run(cmd::Reload{});
    EXPECT_TRUE(engine->connected);
}

// A write that the file system refuses half-way (the file size limit: EFBIG) is a full disk on
// either path; on the kernel path the bytes in hand go to the ordinary write, which meets the
// same refusal.
TEST_F(EngineTransfer, AFileSizeLimitIsReportedLikeAFullDisk) {
    PyFtpServer server;
    writeFile(server.root().path() / "f.bin", randomBytes(3'000'000, 8));
    useServer(server);
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& t) { boxes.push_back(t); };
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1'000'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    run(cmd::Download{{"/f.bin"}, local.str()});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Disk full writing '" + (local.path() / "f.bin").string() +
                            "'. Free up some diskspace and try again.");
    EXPECT_EQ(fs::file_size(local.path() / "f.bin"), 1'000'000u);
    run(cmd::Reload{});
    EXPECT_TRUE(engine->connected);
}

// This file runs twice (tests/CMakeLists.txt): as it is, file data must move inside the kernel
// both ways, also when a download continues a file; with TANDREL_ZERO_COPY=off it must take the
// copy loop only. So every other test here covers both paths.
TEST_F(EngineTransfer, FileDataTakesThePathTheEnvironmentAsksFor) {
    namespace zc = platform::net::zerocopy;
    PyFtpServer server;
    const std::string content = randomBytes(3'000'000, 9);
    writeFile(server.root().path() / "f.bin", content);
    fs::create_directories(server.root().path() / "up");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    writeFile(local.path() / "f.bin", content.substr(0, 1'000'000));
    window.queueOverwrite("Resume");
    const std::uint64_t before = zc::bytesMoved();
    run(cmd::Download{{"/f.bin"}, local.str()});
    ASSERT_TRUE(readFile(local.path() / "f.bin") == content);
    const std::uint64_t down = zc::bytesMoved() - before;
    run(cmd::ChangeDir{"/up"});
    run(cmd::Upload{{(local.path() / "f.bin").string()}});
    EXPECT_TRUE(readFile(server.root().path() / "up/f.bin") == content);
    const std::uint64_t up = zc::bytesMoved() - before - down;
    EXPECT_EQ(down, zc::enabled() ? 2'000'000u : 0u);
    EXPECT_EQ(up, zc::enabled() ? 3'000'000u : 0u);
    if (!zc::enabled())
        return;
    // Left to itself, an upload to a server on this machine takes the copy loop.
    zc::setMode(zc::Mode::On);
    fs::create_directories(server.root().path() / "up2");
    run(cmd::ChangeDir{"/up2"});
    const std::uint64_t beforeDefault = zc::bytesMoved();
    run(cmd::Upload{{(local.path() / "f.bin").string()}});
    EXPECT_TRUE(readFile(server.root().path() / "up2/f.bin") == content);
    EXPECT_EQ(zc::bytesMoved(), beforeDefault);
}

TEST_F(EngineTransfer, CancelStopsWithinASecond) {
    PyFtpOptions o;
    o.slowDataBytesPerSec = 2'000'000;
    PyFtpServer server(o);
    writeFile(server.root().path() / "big.bin", randomBytes(40'000'000, 7));
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    ASSERT_TRUE(engine->command.place(cmd::Download{{"/big.bin"}, local.str()}));
    std::this_thread::sleep_for(1500ms);
    engine->cancelRequested = true;
    // The data stops at once (the next block sees the flag and closes the connection); the
    // command then waits for the server's last reply, however long the server takes.
    std::this_thread::sleep_for(1000ms);
    const auto stoppedAt = fs::file_size(local.path() / "big.bin");
    ASSERT_TRUE(window.waitForLine("Downloaded cancelled.", 15s));
    ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 30s));
    EXPECT_EQ(fs::file_size(local.path() / "big.bin"), stoppedAt);
    EXPECT_GT(stoppedAt, 0u);
    EXPECT_LT(fs::file_size(local.path() / "big.bin"), 40'000'000u);
}

} // namespace

namespace {

// A listing with names that would leave the target folder: nothing is written outside it.
TEST_F(EngineTransfer, HostileNamesStayInsideTheTarget) {
    testsupport::ScriptedFtpServer server;
    ASSERT_TRUE(startOnHostileNames(server));
    TempDir outer;
    const fs::path target = outer.path() / "target";
    fs::create_directories(target);
    run(cmd::Download{{"/evil"}, target.string()});
    EXPECT_EQ(readFile(target / "evil/ok.txt"), "hello");
    EXPECT_FALSE(fs::exists(target / "escape.txt"));
    EXPECT_FALSE(fs::exists(outer.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(target / "evil/a"));
    EXPECT_EQ(window.countLine("Skipping unsafe name: ../escape.txt"), 1);
    EXPECT_EQ(window.countLine("Skipping unsafe name: a/b.txt"), 1);
    EXPECT_EQ(window.countLine("Downloaded 1 file."), 1);
}

} // namespace
