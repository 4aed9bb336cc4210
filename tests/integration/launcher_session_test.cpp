// From a site link file to a logged-in session: the launcher writes the hand-over and starts
// the session program, which logs in to a real server and consumes the hand-over.
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testsupport::eventually;
using testsupport::processesMarkedWith;

// Runs setup, writes a scrambled link file for a live server, starts the launcher on it in the
// background, then polls the registry until the session has logged in once and emptied the
// hand-over.
TEST(LauncherSession, ALinkFileStartsASessionThatLogsInAndConsumesTheHandOver) {
    testsupport::TempRegistry tree;
    testsupport::TempDir home;
    // Setup must exit with 0 before the test writes to the registry or starts the launcher;
    // --no-desktop keeps it from writing desktop entries.
    ASSERT_EQ(testsupport::runCommand(testsupport::programPath("tandrel-setup") +
                                      " --quiet --no-desktop"),
              0);
    platform::Registry reg;
    // Written before the launcher starts, so the started programs find the value already set.
    reg.writeInt(tandrel::kRootKey, "showTipOfTheDay", 0);

    testsupport::PyFtpServer server;
    // The link file holds five lines, each passed through scrambleText and ended with CRLF: host,
    // port, user, password and the initial folder "/".
    const std::string link = home.str() + "/fixture.tlk";
    {
        std::ofstream out(link);
        for (const std::string& line : {server.host(), std::to_string(server.port()), server.user(),
                                        server.password(), std::string("/")})
            out << tandrel::scrambleText(line) << "\r\n";
    }
    // This folder is handed to the launcher as XDG_RUNTIME_DIR in the command below.
    fs::create_directory(home.path() / "run");

    // Every started program gets this string in its command line, which lets processesMarkedWith
    // find them at the end.
    const std::string marker = "TANDREL_REGISTRY=" + tree.file();
    testsupport::MarkedProcesses programs(marker);
    // The trailing "&" puts the launcher in the background, so the 0 below shows only that the
    // shell started it; its output is thrown away.
    const std::string command = "cd '" + home.str() + "' && XDG_RUNTIME_DIR='" + home.str() +
                                "/run' QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 '" +
                                testsupport::programPath("tandrel") + "' '" + link +
                                "' >/dev/null 2>&1 &";
    ASSERT_EQ(testsupport::runCommand(command), 0);

    const std::string key = tandrel::hostKey(server.host());
    auto logins = [&] {
        // Reads 0 while the value is missing or not an integer, so polling can begin before the
        // session writes anything.
        const auto v = reg.readValue(key, "SucessfulLogins");
        return v && v->type == platform::ValueType::Int ? v->number : 0;
    };
    // Waits up to 30 seconds and prints the server's log on failure.
    ASSERT_TRUE(eventually([&] { return logins() >= 1; }, std::chrono::seconds(30)))
        << server.log();
    EXPECT_EQ(logins(), 1);
    EXPECT_EQ(tandrel::unscrambleText(reg.readString(key, "username")), server.user());
    // Each hand-over value must read back empty afterwards, which shows the session consumed it.
    for (const char* name : {"File", "Host", "Port", "Username", "Password", "initialDir",
                             "shextServer", "shextPath", "shextFiles"})
        EXPECT_EQ(reg.readString(tandrel::kConnectKey, name), "") << name;
    // The launcher stays (with its icon, or its window here) after starting the session.
    EXPECT_GE(processesMarkedWith(marker).size(), 2u);
}

} // namespace
