// Data connections against real servers: listings and single-file transfers in passive and
// active mode, the mode questions, refusals and stops.
#include "core/engine/DataChannel.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <filesystem>
#include <fstream>
#include <random>

using namespace servertest;

namespace {

void fillTree(const fs::path& root) {
    fs::create_directories(root / "pub" / "linux");
    fs::create_directories(root / "a folder with blanks");
    std::ofstream(root / "readme.txt") << "hello\n";
    std::ofstream(root / "zeta") << "z";
}

class EngineData : public testsupport::EngineFixture {};

TEST(PasvReply, Parsing) {
    struct Case {
        const char* line;
        const char* host;
        int port; // -1: refused as unusable
    } cases[] = {
        {"227 Entering Passive Mode (192,168,0,10,19,135)", "192.168.0.10", 4999},
        {"227 Entering Passive Mode (127,0,0,1,4,1).", "127.0.0.1", 1025},
        {"227 =127,0,0,1,4,1", "", -1},
        {"227 (127,0,0,1,4)", "", -1},
        {"227 (127,0,0,1,4,1,9)", "", -1},
        {"227 (127,0,0,256,4,1)", "", -1},
        {"227 (127,0,0,x,4,1)", "", -1},
        {"227 (", "", -1},
        {"227 ()", "", -1},
    };
    for (const auto& c : cases) {
        auto a = parsePasvReply(c.line);
        if (c.port < 0) {
            EXPECT_FALSE(a) << c.line;
        } else {
            ASSERT_TRUE(a) << c.line;
            EXPECT_EQ(a->host, c.host);
            EXPECT_EQ(a->port, c.port);
        }
    }
}

TEST_F(EngineData, ListsInBothModesOnBothServers) {
    for (int passive : {1, 0}) {
        for (bool vsftpd : {false, true}) {
            SCOPED_TRACE(std::string(vsftpd ? "vsftpd" : "pyftpdlib") +
                         (passive ? " passive" : " active"));
            std::unique_ptr<testsupport::FtpServer> server;
            if (vsftpd)
                server = std::make_unique<VsftpdServer>();
            else
                server = std::make_unique<PyFtpServer>();
            fillTree(server->root().path());
            useServer(*server, "*", passive);
            // Both servers offer EPSV, which comes first; either is the passive mode.
            auto passiveCommands = [&] {
                return window.countLine("PASV") + window.countLine("EPSV");
            };
            const int pasvBefore = passiveCommands();
            ASSERT_TRUE(start()) << server->log();
            run(cmd::ChangeDir{server->homePath()});
            // Folders first.
            auto n = names();
            ASSERT_EQ(n.size(), 4u);
            std::vector<std::string> folders(n.begin(), n.begin() + 2);
            std::sort(folders.begin(), folders.end());
            EXPECT_EQ(folders, (std::vector<std::string>{"a folder with blanks", "pub"}));
            EXPECT_TRUE(engine->listing()->isFolder(0));
            EXPECT_FALSE(engine->listing()->isFolder(2));
            EXPECT_GE(window.count<ev::ListChanged>(), 1);
            EXPECT_EQ(passiveCommands() > pasvBefore, passive == 1);

            run(cmd::ChangeDir{"pub"});
            EXPECT_EQ(names(), std::vector<std::string>{"linux"});
            EXPECT_EQ(engine->currentPath().substr(engine->currentPath().size() - 4), "pub/");
            run(cmd::Up{});
            EXPECT_EQ(names().size(), 4u);
            run(cmd::ChangeDir{"a folder with blanks"});
            EXPECT_NE(engine->currentPath().find("a folder with blanks/"), std::string::npos);
            engine->quitRequested = true;
            engine->join();
        }
    }
}

TEST_F(EngineData, RefusedPasvAsksAndGoesOnActively) {
    PyFtpOptions o;
    o.refusePasv = true;
    PyFtpServer server(o);
    fillTree(server.root().path());
    useServer(server, "*", 1);
    ASSERT_TRUE(start()) << server.log();
    auto q = window.questionsAsked();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].substr(0, 9), "pasv:502 ");
    EXPECT_EQ(names().size(), 4u);
    // The user said No to switching: this listing went active, the host stays passive, and
    // the next listing asks again.
    EXPECT_EQ(record.get().passive, 1);
    EXPECT_EQ(hostInt("127.0.0.1", "passive"), 1);
    run(cmd::Reload{});
    EXPECT_EQ(window.questionsAsked().size(), 2u);
    EXPECT_EQ(names().size(), 4u);
}

// The server hands out a passive port nobody listens on: the listing goes active instead of
// taking the lost-connection path, and the host is active from then on.
TEST_F(EngineData, PassiveListingThatCannotConnectFallsBackToActive) {
    PyFtpOptions o;
    o.pasvToClosedPort = true;
    o.hideFeatures = {"EPSV"}; // the fault is PASV's; EPSV would go round it
    PyFtpServer server(o);
    fillTree(server.root().path());
    useServer(server, "*", 1);
    ASSERT_TRUE(start()) << server.log();
    EXPECT_EQ(names().size(), 4u);
    EXPECT_EQ(window.countLine("Connection reset by peer."), 0);
    EXPECT_EQ(window.count<ev::ListChanged>(), 1);
    EXPECT_EQ(record.get().passive, 0);
    EXPECT_EQ(hostInt("127.0.0.1", "passive"), 0);
    EXPECT_TRUE(engine->connected);
}

// A start folder the server does not have: after the error box the session shows the folder
// the server put it in.
TEST_F(EngineData, MissingStartFolderListsTheLoginFolder) {
    PyFtpServer server;
    fillTree(server.root().path());
    useServer(server);
    record.update([](ThostInfo& h) { h.initialDir = "/gone/away/"; });
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& t) { boxes.push_back(t); };
    ASSERT_TRUE(start()) << server.log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Cannot change to /gone/away/:", 0), 0u);
    EXPECT_EQ(engine->currentPath(), "/");
    EXPECT_EQ(names().size(), 4u);
    EXPECT_GE(window.count<ev::ListChanged>(), 1);
}

TEST_F(EngineData, RefusedPortEndsTheListing) {
    PyFtpOptions o;
    o.refusePort = true;
    PyFtpServer server(o);
    fillTree(server.root().path());
    useServer(server, "*", 0);
    ASSERT_TRUE(start()) << server.log();
    EXPECT_EQ(window.countLine("PORT command failed, cannot list directory."), 1);
    auto q = window.questionsAsked();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].substr(0, 5), "port:");
    EXPECT_TRUE(names().empty());
}

TEST_F(EngineData, MissingFolderGivesTheErrorBoxAndListsTheCurrentOne) {
    PyFtpServer server;
    fillTree(server.root().path());
    useServer(server);
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& t) { boxes.push_back(t); };
    ASSERT_TRUE(start()) << server.log();
    run(cmd::ChangeDir{"/nothing/here/"});
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot change to /nothing/here/: Directory does "
                                              "not exist or you have no permission to access it."});
    EXPECT_EQ(engine->currentPath(), "/");
    EXPECT_EQ(names().size(), 4u);
}

TEST_F(EngineData, StopDuringALongListing) {
    PyFtpOptions o;
    o.slowDataBytesPerSec = 3000;
    PyFtpServer server(o);
    for (int i = 0; i < 150; ++i)
        std::ofstream(server.root().path() / ("file" + std::to_string(i))) << "x";
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    ASSERT_TRUE(engine->command.place(cmd::Reload{}));
    std::this_thread::sleep_for(1000ms);
    engine->command.interrupt(StopWord::Abort);
    ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 30s));
    // Once when the reading stops, once more when the parsing of the lines read so far stops.
    EXPECT_EQ(window.countLine("Dirlist aborted by user."), 2);
    EXPECT_TRUE(names().empty());
    // The session goes on.
    run(cmd::Reload{});
    EXPECT_EQ(names().size(), 150u);
}

} // namespace

namespace {

// Active mode against a server that accepts PORT and LIST and then never connects back.
TEST_F(EngineData, ServerThatNeverConnectsBack) {
    testsupport::ScriptedFtpServer server;
    server.reply("PORT", "200 PORT ok.");
    server.reply("LIST", "150 Here it comes (it does not).");
    useScripted(server.port(), 0);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(start());
    EXPECT_EQ(window.countLine("Server timed out."), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 29s);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(window.count<ev::ListChanged>(), 0);
    EXPECT_TRUE(engine->connected);
}

// PWD answers with a path that has blanks and a quote inside.
TEST_F(EngineData, PwdWithBlanks) {
    testsupport::ScriptedFtpServer server;
    server.reply("PWD", "257 \"/my files/2004 backup\" is current.");
    server.reply("PASV", "502 No.");
    server.reply("PORT", "500 No either.");
    useScripted(server.port(), 0);
    ASSERT_TRUE(start());
    EXPECT_EQ(engine->currentPath(), "/my files/2004 backup/");
    EXPECT_EQ(window.countLine("PORT command failed, cannot list directory."), 1);
}

} // namespace
