// A whole session over SFTP against OpenSSH's sshd on 127.0.0.1: the login with its host key
// question and its ways to authenticate, the session's commands, the pool's own SSH
// connections, what SFTP cannot do, and a connection that breaks.
#include "support/EngineFixture.h"
#include "support/SshServer.h"

#include <filesystem>
#include <fstream>

using namespace tandrel;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::SshServer;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

class SftpSession : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        const std::string why = SshServer::skipReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        EngineFixture::SetUp();
        server = std::make_unique<SshServer>();
        fs::create_directories(sshDir());
        ThostInfo h;
        h.host = "127.0.0.1";
        h.port = server->port();
        h.username = server->user();
        h.initialDir = "";
        h.protocol = Protocol::Sftp;
        record.set(h);
    }
    void TearDown() override {
        if (engine) {
            engine->quitRequested = true;
            engine->join();
        }
    }
    fs::path sshDir() const { return home.path() / ".ssh"; }
    // The user's key pair in ~/.ssh, the one the server's account takes.
    void giveKey() {
        for (const char* name : {"id_ed25519", "id_ed25519.pub"})
            fs::copy_file(fs::path(server->keyFolder()) / name, sshDir() / name);
        fs::permissions(sshDir() / "id_ed25519", fs::perms::owner_read | fs::perms::owner_write);
    }
    void knowServer() { writeFile(sshDir() / "known_hosts", server->knownHostsLine()); }
    // A file the account owns, as if it had uploaded it.
    void serverFile(const std::string& relative, const std::string& content) {
        writeFile(fs::path(server->homePath()) / relative, content);
        testsupport::runCommand("chown -R " + server->user() + " '" + server->homePath() + "'");
    }
    bool paneSays(const std::string& part) const {
        for (const auto& line : window.paneLines())
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string pane() const {
        std::string out;
        for (const auto& line : window.paneLines())
            out += line.text + "\n";
        return out;
    }

    std::unique_ptr<SshServer> server;
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.str()};
    ScopedEnv noAgent{"SSH_AUTH_SOCK", std::nullopt};
};

TEST_F(SftpSession, AnUnknownHostKeyIsAskedAndTrustAlwaysWritesKnownHosts) {
    giveKey();
    window.hostKeyAnswer = HostKeyAnswer::TrustAlways;
    ASSERT_TRUE(start()) << pane() << server->log();
    const auto asked = window.questionsAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("hostkey:ssh-ed25519 SHA256:", 0), 0u) << asked[0];
    EXPECT_NE(readFile(sshDir() / "known_hosts").find("ssh-ed25519"), std::string::npos);
    EXPECT_EQ(engine->currentPath(), server->homePath() + "/");

    // The next session finds the key known and asks nothing.
    engine->quitRequested = true;
    engine->join();
    window.clear();
    ASSERT_TRUE(start()) << pane();
    EXPECT_TRUE(window.questionsAsked().empty());
}

TEST_F(SftpSession, ACancelledOrChangedKeyEndsTheLoginBeforeAnyPassword) {
    giveKey();
    // Cancel.
    EXPECT_FALSE(start());
    EXPECT_TRUE(paneSays("was not accepted")) << pane();
    EXPECT_FALSE(fs::exists(sshDir() / "known_hosts"));
    engine.reset();

    // Another key on record for the server: refused outright, with the way out named.
    window.clear();
    window.hostKeyAnswer = HostKeyAnswer::TrustAlways;
    const std::string line = server->knownHostsLine();
    writeFile(sshDir() / "known_hosts",
              line.substr(0, line.find(' ')) + " " + server->otherHostKey() + "\n");
    EXPECT_FALSE(start());
    EXPECT_TRUE(paneSays("ssh-keygen -R")) << pane();
    // No question; a warning box instead.
    const auto asked = window.questionsAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("error:", 0), 0u);
    EXPECT_NE(asked[0].find("ssh-keygen -R"), std::string::npos);
    EXPECT_EQ(record.get().password, "");
}

TEST_F(SftpSession, WithoutAKeyThePasswordIsAskedAndKeptForTheSession) {
    knowServer();
    window.queuePassword(true, server->password());
    ASSERT_TRUE(start()) << pane() << server->log();
    EXPECT_EQ(window.questionsAsked(), std::vector<std::string>{"password:" + server->user()});
    EXPECT_EQ(record.get().password, server->password());
    EXPECT_EQ(record.get().successfulLogins, 1);
}

TEST_F(SftpSession, TheAgentsKeyLogsInWithoutAQuestion) {
    knowServer();
    const std::string socket = (home.path() / "agent.sock").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand("ssh-agent -s -a '" + socket + "'", &out), 0) << out;
    const std::size_t at = out.find("SSH_AGENT_PID=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string pid = out.substr(at + 14, out.find(';', at) - at - 14);
    ScopedEnv agent{"SSH_AUTH_SOCK", socket};
    EXPECT_EQ(testsupport::runCommand("ssh-add -q '" + server->keyFolder() + "/id_ed25519' 2>&1",
                                      &out),
              0)
        << out;
    const bool started = start();
    testsupport::runCommand("kill " + pid);
    ASSERT_TRUE(started) << pane() << server->log();
    // No key file in ~/.ssh and no password: only the agent could have logged in.
    EXPECT_TRUE(window.questionsAsked().empty());
}

TEST_F(SftpSession, CommandsTransfersAndThePoolWorkOverSftp) {
    giveKey();
    // Trusted for this session only: the pool's workers must not ask again, nor fail.
    window.hostKeyAnswer = HostKeyAnswer::TrustOnce;
    serverFile("docs/a.txt", "alpha");
    serverFile("docs/b.txt", "bravo");
    setting("ThreadCount", 2);
    ASSERT_TRUE(start()) << pane() << server->log();
    const std::string homePath = server->homePath();
    TempDir local;

    run(cmd::Download{{homePath + "/docs"}, local.str() + "/"});
    EXPECT_EQ(readFile(local.path() / "docs/a.txt"), "alpha");
    EXPECT_TRUE(paneSays("open " + homePath + "/docs/a.txt")) << pane();

    writeFile(local.path() / "up.txt", "uploaded");
    run(cmd::ChangeDir{homePath + "/docs"});
    run(cmd::Upload{{(local.path() / "up.txt").string()}});
    EXPECT_EQ(readFile(fs::path(homePath) / "docs/up.txt"), "uploaded");
    EXPECT_NE(std::find(names().begin(), names().end(), "up.txt"), names().end());

    TempDir parallel;
    run(cmd::DownloadThreaded{{homePath + "/docs/a.txt", homePath + "/docs/b.txt"},
                              parallel.str()});
    ASSERT_TRUE(window.waitFor(
        [&] {
            return fs::exists(parallel.path() / "b.txt") && fs::exists(parallel.path() / "a.txt") &&
                   readFile(parallel.path() / "b.txt") == "bravo";
        },
        std::chrono::seconds(60)))
        << pane();
    EXPECT_EQ(window.questionsAsked().size(), 1u); // the session's own key question only

    // What SFTP has no meaning for says so instead of doing nothing.
    run(cmd::ServerHelp{});
    EXPECT_TRUE(paneSays("SFTP servers give no help text")) << pane();
    run(cmd::Custom{"SITE CHMOD 600 a.txt"});
    EXPECT_TRUE(paneSays("only over FTP")) << pane();
}

TEST_F(SftpSession, AConnectionThatBreaksIsReportedAndTheSessionLogsInAgain) {
    giveKey();
    knowServer();
    serverFile("kept.txt", "k");
    ASSERT_TRUE(start()) << pane();
    // The account's side of the connection ends, as when the server drops it.
    testsupport::runCommand("pkill -KILL -u " + server->user());
    run(cmd::Reload{});
    EXPECT_TRUE(paneSays("Connection reset by peer.")) << pane();
    EXPECT_EQ(window.count<Asked<ErrorBox>>(), 1);
    EXPECT_TRUE(engine->connected);
    run(cmd::Reload{});
    EXPECT_NE(std::find(names().begin(), names().end(), "kept.txt"), names().end()) << pane();
}

} // namespace
