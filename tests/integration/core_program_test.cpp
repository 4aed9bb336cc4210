// The session program as a process: it refuses every start that is not the launcher's, and a
// start with a hand-over consumes it and logs in.
#include "shared/HostInfo.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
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
    void prepareTree() {
        platform::Registry reg(temp.file());
        for (const auto& v : kInitialIntegers)
            reg.writeInt(kRootKey, v.name, v.value);
        reg.writeInt(kRootKey, "connection_timeout", 5);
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

} // namespace
