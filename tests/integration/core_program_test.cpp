// The session program as a process: it refuses every start that is not the launcher's, and a
// start with a hand-over consumes it and logs in.
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

std::string core() {
    return testsupport::programPath("tandrel-core");
}

// Offscreen, without message boxes, bounded so a hang fails instead of blocking the suite.
std::string envPrefix() {
    return "QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 timeout -s KILL 10 ";
}

class CoreProgram : public ::testing::Test {
protected:
    void prepareTree() { temp.seed({{"connection_timeout", 5}}); }
    // Hands the session `server` as the connect dialog does.
    void handOver(const testsupport::PyFtpServer& server) {
        platform::Registry reg(temp.file());
        reg.writeString(kConnectKey, "Host", scrambleText(server.host()));
        reg.writeString(kConnectKey, "Port", scrambleText(std::to_string(server.port())));
        reg.writeString(kConnectKey, "Username", scrambleText(server.user()));
        reg.writeString(kConnectKey, "Password", scrambleText(server.password()));
        reg.writeString(kConnectKey, "InitialDir", scrambleText("/"));
    }
    // Another process locks the whole settings file and holds it for `seconds`; returns its
    // process id once the lock is taken.
    pid_t lockSettings(int seconds) {
        const std::string taken = work.str() + "/lock-taken";
        const std::string pidFile = work.str() + "/lock-pid";
        std::filesystem::remove(taken);
        testsupport::runCommand("/usr/bin/python3 -c 'import fcntl, sys, time\n"
                                "f = open(sys.argv[1], \"r+b\")\n"
                                "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                "open(sys.argv[2], \"w\").close()\n"
                                "time.sleep(float(sys.argv[3]))\n' " +
                                temp.file() + " " + taken + " " + std::to_string(seconds) +
                                " >/dev/null 2>&1 & echo $! >" + pidFile);
        for (int i = 0; i < 200 && !std::filesystem::exists(taken); ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(std::filesystem::exists(taken));
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        return pid;
    }
    // Starts the session program as the launcher does (its output in out.txt) and ends it
    // once `done` holds or `limit` has passed; true when `done` held.
    bool runSessionUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const std::string pidFile = work.str() + "/pid";
        testsupport::runCommand("QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 " + core() +
                                " START >" + work.str() + "/out.txt 2>&1 & echo $! >" + pidFile);
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return false;
        const auto end = std::chrono::steady_clock::now() + limit;
        bool held = done();
        while (!held && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(50ms);
            held = done();
        }
        ::kill(pid, SIGKILL);
        return held;
    }
    static std::function<bool()> loggedIn(const testsupport::PyFtpServer& server) {
        return [&server] { return server.log().find("logged in") != std::string::npos; };
    }
    testsupport::TempRegistry temp;
    testsupport::TempDir work;
};

TEST_F(CoreProgram, AnyStartButTheLaunchersIsRefusedAtOnce) {
    struct Row {
        const char* args;
        bool tree;
    };
    for (const Row& row :
         {Row{"", true}, Row{"start", true}, Row{"START START", true}, Row{"/START", true},
          Row{"START -platform offscreen", true}, Row{"' START'", true}, Row{"START", false}}) {
        if (row.tree)
            prepareTree();
        else
            std::filesystem::remove(temp.file());
        std::string out;
        const auto begin = std::chrono::steady_clock::now();
        const int rc =
            testsupport::runCommand(envPrefix() + core() + " " + row.args + " 2>&1", &out);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s) << row.args;
        EXPECT_EQ(rc, 0) << row.args;
        EXPECT_NE(out.find("Initialization error!"), std::string::npos) << row.args << ": " << out;
    }
}

TEST_F(CoreProgram, APlainHandOverIsConsumedAndLogsIn) {
    prepareTree();
    testsupport::PyFtpServer server;
    handOver(server);
    EXPECT_TRUE(runSessionUntil(loggedIn(server))) << server.log();

    platform::Registry reg(temp.file());
    for (const char* name : {"Host", "Username", "Password", "InitialDir"})
        EXPECT_EQ(reg.readString(kConnectKey, name), "") << name;
    EXPECT_EQ(reg.readString(kConnectKey, "Port"), "0");
    EXPECT_TRUE(reg.keyExists(hostKey(server.host())));
}

// A user's first session of a system-wide install: the launcher's hand-over is all the tree
// holds. The program completes it as tandrel-setup would, keeps what the user set, and logs in.
TEST_F(CoreProgram, AFirstSessionCompletesTheSettingsAndKeepsTheUsersOwn) {
    testsupport::PyFtpServer server;
    handOver(server);
    platform::Registry(temp.file()).writeInt(kRootKey, "ThreadCount", 9);
    EXPECT_TRUE(runSessionUntil(loggedIn(server)))
        << testsupport::readFile(work.path() / "out.txt");

    platform::Registry reg(temp.file());
    EXPECT_EQ(reg.readString(kRootKey, "InstallDir"),
              std::filesystem::canonical(core()).parent_path().string());
    // Only present: the session itself moves some on (the tip of the day).
    for (const auto& v : kInitialIntegers)
        EXPECT_TRUE(reg.valueExists(kRootKey, v.name)) << v.name;
    EXPECT_EQ(reg.readInt(kRootKey, "ThreadCount"), 9);
    EXPECT_EQ(reg.readString(kStayAliveKey, "c1"), "NOOP");
    EXPECT_TRUE(std::filesystem::is_directory(temp.dir() / "data/Vorsen/Tandrel/1.2/SendTo"));
}

// A file sent from the file manager's "send to" entry: the program logs in, uploads it, and
// the conversation and the transfer land in the log files the user asked for.
TEST_F(CoreProgram, AShellUploadLeavesItsExchangeInTheLogFiles) {
    prepareTree();
    testsupport::PyFtpServer server;
    testsupport::writeFile(work.path() / "sent file.txt", "from the desktop\n");
    const std::string messages = work.str() + "/messages.log";
    const std::string transfers = work.str() + "/transfers.log";
    {
        platform::Registry reg(temp.file());
        reg.writeInt(kRootKey, "saveFTPmessages", 1);
        reg.writeString(kRootKey, "saveFTPmessagesPath", messages);
        reg.writeInt(kRootKey, "saveTransferredFiles", 1);
        reg.writeString(kRootKey, "saveTransferredFilesPath", transfers);
        const std::string key = hostKey(server.host());
        reg.writeString(key, "port", scrambleText(std::to_string(server.port())));
        reg.writeString(key, "username", scrambleText(server.user()));
        reg.writeString(key, "password", scrambleText(server.password()));
        reg.writeString(kConnectKey, "shextServer", server.host());
        reg.writeString(kConnectKey, "shextPath", "/");
        reg.writeString(kConnectKey, "shextFiles", work.str() + "/sent file.txt");
    }
    auto logged = [&](const std::string& file, const std::string& text) {
        return std::filesystem::exists(file) &&
               testsupport::readFile(file).find(text) != std::string::npos;
    };
    ASSERT_TRUE(runSessionUntil([&] { return logged(messages, "Uploaded 1 file."); }, 15s))
        << server.log();
    EXPECT_EQ(testsupport::readFile(server.root().path() / "sent file.txt"), "from the desktop\n");
    // Every line behind its time stamp; the STOR exchange is there.
    const std::string log = testsupport::readFile(messages);
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d STOR sent file\.txt\n)");
    EXPECT_TRUE(std::regex_search(log, stamped)) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d:\d\d:\d\d 226 )"))) << log;
    EXPECT_EQ(log.find(server.password()), std::string::npos);
    EXPECT_TRUE(logged(transfers, "Completed.")) << testsupport::readFile(transfers);
}

// A start that can't go on because of a local file says which file and what is wrong with it
// (a link file that can't be used, a damaged settings file), at once and without reading a
// huge file into memory.
TEST_F(CoreProgram, ABadLinkOrSettingsFileIsNamedWithTheCause) {
    const std::string link = work.str() + "/site.tlk";
    const std::string settings = temp.file();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string told;
    };
    std::vector<Case> cases = {
        {"empty link file", [&] { testsupport::writeFile(link, ""); },
         "The site link file " + link + " can't be used: it is empty."},
        {"200 MB link file",
         [&] {
             testsupport::writeFile(link, "");
             std::filesystem::resize_file(link, 200u << 20); // sparse: no disk space taken
         },
         "The site link file " + link + " can't be used: it is larger than 65536 bytes."},
        {"binary link file",
         [&] {
             testsupport::writeFile(link, std::string("\x7f"
                                                      "ELF\2\1\0\xff",
                                                      8));
         },
         "The site link file " + link + " can't be used: line 1 is not scrambled text"},
        {"damaged settings file",
         [&] {
             std::string noise(8192, '\0');
             for (std::size_t i = 0; i < noise.size(); ++i)
                 noise[i] = static_cast<char>(i * 7919 % 251);
             testsupport::writeFile(settings, noise);
         },
         "Initialization error!\nThe settings file " + settings +
             " is damaged or is not a settings file"},
    };
    // The superuser writes whatever the permissions say.
    if (::geteuid() != 0)
        cases.push_back(
            {"read-only settings file",
             [&] { std::filesystem::permissions(settings, std::filesystem::perms::owner_read); },
             "Initialization error!\nThe settings file " + settings + " is read-only"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepareTree();
        platform::Registry(temp.file()).writeString(kConnectKey, "File", link);
        c.prepare();
        std::string out;
        const auto begin = std::chrono::steady_clock::now();
        const int rc = testsupport::runCommand(envPrefix() + core() + " START 2>&1", &out);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(out.find("tandrel-core: " + c.told), std::string::npos) << out;
        std::filesystem::remove(settings);
    }
}

// A settings file held by another program is waited for a few seconds beyond a call's own
// wait of 5 s; one held for longer ends the start with the file and the cause named.
TEST_F(CoreProgram, ALockedSettingsFileIsWaitedForAndThenNamed) {
    prepareTree();
    testsupport::PyFtpServer server;
    handOver(server);
    const pid_t briefly = lockSettings(6);
    const bool loggedInWhileLocked = runSessionUntil(loggedIn(server), 15s);
    ::kill(briefly, SIGKILL);
    EXPECT_TRUE(loggedInWhileLocked) << testsupport::readFile(work.path() / "out.txt");

    handOver(server);
    const pid_t forGood = lockSettings(60);
    std::string out;
    const auto begin = std::chrono::steady_clock::now();
    testsupport::runCommand("QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 timeout -s KILL 30 " +
                                core() + " START 2>&1",
                            &out);
    const auto waited = std::chrono::steady_clock::now() - begin;
    ::kill(forGood, SIGKILL);
    EXPECT_GT(waited, 8s);
    EXPECT_LT(waited, 20s);
    EXPECT_NE(out.find("tandrel-core: Initialization error!\nThe settings file " + temp.file() +
                       " is locked by another program"),
              std::string::npos)
        << out;
}

} // namespace
