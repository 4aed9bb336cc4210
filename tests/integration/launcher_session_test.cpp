// From a site link file to a logged-in session: the launcher writes the hand-over and starts
// the session program, which logs in to a real server and consumes the hand-over.
#include "shared/HostInfo.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every process that carries `marker` in its environment: the launcher and the session
// program it started (which is detached, so it is not our child).
std::vector<pid_t> processesMarkedWith(const std::string& marker) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        std::stringstream text;
        text << env.rdbuf();
        if (text.str().find(marker) != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

class Programs {
public:
    explicit Programs(std::string marker) : marker_(std::move(marker)) {}
    ~Programs() {
        for (int round = 0; round < 2; ++round) {
            for (pid_t pid : processesMarkedWith(marker_))
                if (pid != getpid())
                    kill(pid, round == 0 ? SIGTERM : SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

private:
    std::string marker_;
};

template <class F> bool eventually(F done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(LauncherSession, ALinkFileStartsASessionThatLogsInAndConsumesTheHandOver) {
    testsupport::TempRegistry tree;
    testsupport::TempDir home;
    ASSERT_EQ(testsupport::runCommand(testsupport::programPath("tandrel-setup") +
                                      " --quiet --no-desktop"),
              0);
    platform::Registry reg;
    reg.writeInt(tandrel::kRootKey, "showTipOfTheDay", 0);

    testsupport::PyFtpServer server;
    const std::string link = home.str() + "/fixture.tlk";
    {
        std::ofstream out(link);
        for (const std::string& line : {server.host(), std::to_string(server.port()), server.user(),
                                        server.password(), std::string("/")})
            out << tandrel::scrambleText(line) << "\r\n";
    }
    fs::create_directory(home.path() / "run");

    const std::string marker = "TANDREL_REGISTRY=" + tree.file();
    Programs programs(marker);
    const std::string command = "cd '" + home.str() + "' && XDG_RUNTIME_DIR='" + home.str() +
                                "/run' QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 '" +
                                testsupport::programPath("tandrel") + "' '" + link +
                                "' >/dev/null 2>&1 &";
    ASSERT_EQ(testsupport::runCommand(command), 0);

    const std::string key = tandrel::hostKey(server.host());
    auto logins = [&] {
        const auto v = reg.readValue(key, "SucessfulLogins");
        return v && v->type == platform::ValueType::Int ? v->number : 0;
    };
    ASSERT_TRUE(eventually([&] { return logins() >= 1; }, std::chrono::seconds(30)))
        << server.log();
    EXPECT_EQ(logins(), 1);
    EXPECT_EQ(tandrel::unscrambleText(reg.readString(key, "username")), server.user());
    for (const char* name : {"File", "Host", "Port", "Username", "Password", "initialDir",
                             "shextServer", "shextPath", "shextFiles"})
        EXPECT_EQ(reg.readString(tandrel::kConnectKey, name), "") << name;
    // The launcher stays (with its icon, or its window here) after starting the session.
    EXPECT_GE(processesMarkedWith(marker).size(), 2u);
}

} // namespace
