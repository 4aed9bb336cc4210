// The FTP server fixtures start, greet, log in and misbehave as asked.

#include "platform/net/TcpClient.h"
#include "support/FtpServers.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace platform::net;
using namespace testsupport;
using Clock = std::chrono::steady_clock;

namespace {

// A bare control connection: enough FTP to see what the server does.
class Control {
public:
    explicit Control(const FtpServer& server) {
        client.connect(server.host(), server.port(), 5000);
    }

    // One reply, multi-line ones included; returns its lines.
    std::vector<std::string> reply() {
        // A reply is multi-line when its first line has '-' after the three-digit code. It then
        // ends at the first line that starts with the same code and a space. For example, "220-Hi"
        // is read on up to "220 Ready.".
        std::vector<std::string> lines{client.readLine(5000)};
        if (lines[0].size() >= 4 && lines[0][3] == '-') {
            const std::string end = lines[0].substr(0, 3) + " ";
            while (lines.back().rfind(end, 0) != 0)
                lines.push_back(client.readLine(5000));
        }
        return lines;
    }
    // Only the first line is returned. The rest of a multi-line reply is still read, so the next
    // reply starts in step.
    std::string send(const std::string& command) {
        client.writeLine(command);
        return reply().front();
    }
    // Being ASSERTs in a helper, a failure returns from login only, and the calling test goes on.
    void login(const FtpServer& server) {
        ASSERT_EQ(send("USER " + server.user()).substr(0, 3), "331");
        ASSERT_EQ(send("PASS " + server.password()).substr(0, 3), "230");
    }
    // Opens a passive data connection and runs `command` over it; returns what came.
    std::string passiveTransfer(const std::string& command) {
        const std::string pasv = send("PASV");
        EXPECT_EQ(pasv.substr(0, 3), "227") << pasv;
        // The four host numbers are parsed but unused: the data connection always goes to
        // 127.0.0.1.
        int h1, h2, h3, h4, p1, p2;
        EXPECT_EQ(std::sscanf(pasv.c_str() + pasv.find('('), "(%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3,
                              &h4, &p1, &p2),
                  6);
        TcpClient data;
        // The port is the last two numbers as high and low bytes. For example, (127,0,0,1,195,80)
        // gives 195*256+80 = 50000.
        data.connect("127.0.0.1", static_cast<std::uint16_t>(p1 * 256 + p2), 5000);
        // The data connection is opened before the command is sent. Any 1xx preliminary reply
        // passes.
        EXPECT_EQ(send(command).substr(0, 1), "1"); // 125 or 150, by server
        std::string got;
        data.receiveTo([&](const char* d, std::size_t n) { got.append(d, n); });
        // The 226 is read only after the data has been taken, since it closes the transfer on the
        // control connection.
        EXPECT_EQ(reply().front().substr(0, 3), "226");
        return got;
    }

    TcpClient client;
};

void putFile(const FtpServer& server, const std::string& name, std::size_t size) {
    // The file of `size` 'd' bytes goes straight into the server's root, where LIST and RETR will
    // see it.
    std::ofstream(server.root().path() / name, std::ios::binary) << std::string(size, 'd');
}

} // namespace

TEST(FtpFixtures, EachServerGreetsLogsInAndLists) {
    const std::vector<std::function<std::unique_ptr<FtpServer>()>> servers = {
        [] { return std::make_unique<PyFtpServer>(); },
        [] { return std::make_unique<VsftpdServer>(); },
    };
    for (const auto& make : servers) {
        auto server = make();
        putFile(*server, "hello.txt", 5);
        Control c(*server);
        // The greeting may span lines, so its last line is the one checked.
        EXPECT_EQ(c.reply().back().substr(0, 4), "220 ");
        c.login(*server);
        const std::string pwd = c.send("PWD");
        // PWD must quote the fixture's home path, as in 257 "/home".
        EXPECT_NE(pwd.find('"' + server->homePath() + '"'), std::string::npos) << pwd;
        EXPECT_NE(c.passiveTransfer("LIST").find("hello.txt"), std::string::npos);
        EXPECT_EQ(c.send("QUIT").substr(0, 3), "221");
        // HasFailure counts every failure so far in the test. So once one server fails, each later
        // server's log is added too.
        if (HasFailure())
            ADD_FAILURE() << "server log:\n" << server->log();
    }
}

TEST(FtpFixtures, PythonServerRefusesWhatItIsToldTo) {
    PyFtpServer server({.refusePasv = true, .refusePort = true, .refuseRest = true});
    Control c(server);
    c.reply();
    c.login(server);
    // EPSV is expected to be refused as well, though only PASV and PORT are named in the options.
    for (const char* command : {"PASV", "EPSV", "PORT 127,0,0,1,4,1", "REST 1"})
        EXPECT_EQ(c.send(command).substr(0, 3), "502") << command;
}

TEST(FtpFixtures, PythonServerGreetingFaults) {
    {
        PyFtpServer server({.multilineGreeting = true});
        Control c(server);
        const auto lines = c.reply();
        // At least three lines are needed: the opening "220-", a body line and the closing "220
        // Ready.".
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front().substr(0, 4), "220-");
        EXPECT_EQ(lines.back(), "220 Ready.");
    }
    {
        PyFtpServer server({.noGreeting = true});
        Control c(server);
        try {
            // The short wait is enough here, since a silent server should end it with TimedOut.
            c.client.readLine(500);
            FAIL() << "something was sent";
        } catch (const SocketError& e) {
            EXPECT_EQ(e.kind(), SocketErrorKind::TimedOut);
        }
    }
    {
        PyFtpServer server({.endlessLine = true});
        Control c(server);
        try {
            c.client.readLine(5000);
            FAIL() << "the endless line ended";
        } catch (const SocketError& e) {
            EXPECT_EQ(e.kind(), SocketErrorKind::LineTooLong);
        }
    }
}

TEST(FtpFixtures, PythonServerLoginAndConnectionFaults) {
    {
        PyFtpServer server({.userLogsIn = true});
        Control c(server);
        c.reply();
        // With this option USER alone logs in, so no PASS is sent.
        EXPECT_EQ(c.send("USER " + server.user()).substr(0, 3), "230");
    }
    {
        PyFtpServer server({.dropAfterCommands = 2});
        Control c(server);
        c.reply();
        c.login(server);
        // USER and PASS used up the two answered commands, so PWD is the third. It is written
        // without send() because no reply should come back.
        c.client.writeLine("PWD");
        try {
            c.client.readLine(5000);
            FAIL() << "the third command was answered";
        } catch (const SocketError& e) {
            EXPECT_EQ(e.kind(), SocketErrorKind::PeerClosed);
        }
    }
}

TEST(FtpFixtures, PythonServerSlowData) {
    PyFtpServer server({.slowDataBytesPerSec = 100000});
    putFile(server, "big.bin", 250000);
    Control c(server);
    c.reply();
    c.login(server);
    const auto t0 = Clock::now();
    EXPECT_EQ(c.passiveTransfer("RETR big.bin").size(), 250000u);
    // 250000 bytes at 100000 bytes a second take about 2.5 s. The 1.5 s bound leaves slack while
    // still showing the throttle worked.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(1500));
}
