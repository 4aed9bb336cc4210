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
#include <gtest/gtest.h>
#include <regex>
#include <thread>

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
    {
        platform::Registry reg(temp.file());
        reg.writeString(kConnectKey, "Host", scrambleText(server.host()));
        reg.writeString(kConnectKey, "Port", scrambleText(std::to_string(server.port())));
        reg.writeString(kConnectKey, "Username", scrambleText(server.user()));
        reg.writeString(kConnectKey, "Password", scrambleText(server.password()));
        reg.writeString(kConnectKey, "InitialDir", scrambleText("/"));
    }
    const std::string pidFile = work.str() + "/pid";
    testsupport::runCommand("QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 " + core() + " START >" +
                            work.str() + "/out.txt 2>&1 & echo $! >" + pidFile);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);

    bool loggedIn = false;
    for (int i = 0; i < 200 && !loggedIn; ++i) {
        std::this_thread::sleep_for(50ms);
        loggedIn = server.log().find("logged in") != std::string::npos;
    }
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(loggedIn) << server.log();

    platform::Registry reg(temp.file());
    for (const char* name : {"Host", "Username", "Password", "InitialDir"})
        EXPECT_EQ(reg.readString(kConnectKey, name), "") << name;
    EXPECT_EQ(reg.readString(kConnectKey, "Port"), "0");
    EXPECT_TRUE(reg.keyExists(hostKey(server.host())));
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
    const std::string pidFile = work.str() + "/pid";
    testsupport::runCommand("QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 " + core() + " START >" +
                            work.str() + "/out.txt 2>&1 & echo $! >" + pidFile);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    auto logged = [&](const std::string& file, const std::string& text) {
        return std::filesystem::exists(file) &&
               testsupport::readFile(file).find(text) != std::string::npos;
    };
    bool done = false;
    for (int i = 0; i < 300 && !done; ++i) {
        std::this_thread::sleep_for(50ms);
        done = logged(messages, "Uploaded 1 file.");
    }
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(done) << server.log();
    EXPECT_EQ(testsupport::readFile(server.root().path() / "sent file.txt"), "from the desktop\n");
    // Every line behind its time stamp; the STOR exchange is there.
    const std::string log = testsupport::readFile(messages);
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d STOR sent file\.txt\n)");
    EXPECT_TRUE(std::regex_search(log, stamped)) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d:\d\d:\d\d 226 )"))) << log;
    EXPECT_EQ(log.find(server.password()), std::string::npos);
    EXPECT_TRUE(logged(transfers, "Completed.")) << testsupport::readFile(transfers);
}

} // namespace
