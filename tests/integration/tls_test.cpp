// FTP over TLS against real servers: vsftpd (TLS required, session reuse required on the data
// connections) and pyftpdlib's TLS handler, both with a self-signed certificate made at start.
#include "core/engine/threaded/TransferPool.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace servertest;

namespace {

class TlsSession : public testsupport::EngineFixture {
protected:
    // The server's own certificate stands trusted in the host record, as after "trust always".
    void useTlsServer(const FtpServer& s, int passive,
                      std::int32_t encryption = Encryption::Required) {
        useServer(s, "*", passive);
        record.update([&](ThostInfo& h) {
            h.encryption = encryption;
            h.trustedCertificate = s.certificateSha256();
        });
    }
    static std::string remote(const FtpServer& s, const std::string& rel) {
        const std::string home = s.homePath();
        return (home == "/" ? "" : home) + "/" + rel;
    }
    bool paneHasLineStarting(const std::string& prefix) const {
        for (const auto& line : window.paneTexts())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    void stopEngine() {
        engine->quitRequested = true;
        engine->join();
        engine.reset();
    }
};

// Login, listing, a download and an upload, byte for byte, in both data modes: vsftpd refuses
// a data connection that does not resume the control connection's session, so its cases also
// show the resumption.
TEST_F(TlsSession, FilesGoDownAndUpIntactOverTlsInBothModes) {
    struct Case {
        bool vsftpd;
        int passive;
    };
    for (const Case c : {Case{true, 1}, Case{true, 0}, Case{false, 1}, Case{false, 0}}) {
        SCOPED_TRACE(std::string(c.vsftpd ? "vsftpd" : "pyftpdlib") +
                     (c.passive ? " passive" : " active"));
        std::unique_ptr<FtpServer> server;
        if (c.vsftpd)
            server = std::make_unique<VsftpdServer>(VsftpdOptions{.tls = true});
        else
            server = std::make_unique<PyFtpServer>(PyFtpOptions{.tls = true});
        const std::string content = randomBytes(3'000'000, 7);
        writeFile(server->root().path() / "data.bin", content);
        fs::create_directory(server->root().path() / "up");
        useTlsServer(*server, c.passive);
        window.clear();
        ASSERT_TRUE(start()) << server->log();
        EXPECT_TRUE(paneHasLineStarting("TLS connection established (TLSv1."));
        EXPECT_EQ(window.countLine("PROT P"), 1);
        EXPECT_TRUE(paneHasLineStarting("200 ")) << "PROT P accepted";

        run(cmd::ChangeDir{remote(*server, "")});
        const auto listed = names();
        EXPECT_NE(std::find(listed.begin(), listed.end(), "data.bin"), listed.end());

        TempDir local;
        run(cmd::Download{{remote(*server, "data.bin")}, local.str() + "/"});
        ASSERT_TRUE(fs::exists(local.path() / "data.bin")) << server->log();
        EXPECT_TRUE(readFile(local.path() / "data.bin") == content);

        run(cmd::ChangeDir{remote(*server, "up/")});
        run(cmd::Upload{{(local.path() / "data.bin").string()}});
        ASSERT_TRUE(fs::exists(server->root().path() / "up/data.bin")) << server->log();
        EXPECT_TRUE(readFile(server->root().path() / "up/data.bin") == content);
        EXPECT_FALSE(paneHasLineStarting("The data connection could not be encrypted"));
        // vsftpd answers 426 to an upload that ends without close_notify, 522 to a data
        // connection that does not resume the session.
        if (c.vsftpd) {
            const std::string log = static_cast<VsftpdServer&>(*server).protocolLog();
            EXPECT_EQ(log.find("\"426 "), std::string::npos) << log;
            EXPECT_EQ(log.find("\"522 "), std::string::npos) << log;
        }
        stopEngine();
    }
}

// A download stopped halfway ends at once (its connection is not wound down politely), and
// the next data connection still resumes the session: vsftpd would refuse it otherwise.
TEST_F(TlsSession, AStoppedDownloadEndsPromptlyAndTheNextTransferResumes) {
    VsftpdServer server(VsftpdOptions{.tls = true, .maxBytesPerSec = 2'000'000});
    writeFile(server.root().path() / "big.bin", randomBytes(40'000'000, 3));
    const std::string small = randomBytes(100'000, 4);
    writeFile(server.root().path() / "small.bin", small);
    useTlsServer(server, 1);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    ASSERT_TRUE(
        engine->command.place(cmd::Download{{remote(server, "big.bin")}, local.str() + "/"}));
    std::this_thread::sleep_for(1500ms);
    const auto stopped = std::chrono::steady_clock::now();
    engine->cancelRequested = true;
    ASSERT_TRUE(window.waitForLine("Downloaded cancelled.", 15s)) << server.protocolLog();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
    ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 30s));
    EXPECT_LT(fs::file_size(local.path() / "big.bin"), 40'000'000u);

    engine->cancelRequested = false;
    run(cmd::Download{{remote(server, "small.bin")}, local.str() + "/"});
    EXPECT_TRUE(readFile(local.path() / "small.bin") == small) << server.protocolLog();
    EXPECT_EQ(server.protocolLog().find("\"522 "), std::string::npos);
    stopEngine();
}

// Each worker of the transfer pool logs in on its own connection: TLS and PROT P there too,
// or vsftpd would refuse the login.
TEST_F(TlsSession, PoolWorkersTransferOverTls) {
    VsftpdServer server(VsftpdOptions{.tls = true});
    std::map<std::string, std::string> files;
    for (int i = 0; i < 12; ++i)
        files["f" + std::to_string(i) + ".bin"] = randomBytes(150'000 + i, 100 + i);
    for (const auto& [name, content] : files)
        writeFile(server.root().path() / "src" / name, content);
    fs::create_directory(server.root().path() / "up");
    setting("ThreadCount", 3);
    useTlsServer(server, 1);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    auto waitUntilEnded = [&](std::size_t count) {
        return window.waitFor(
            [&] {
                auto p = engine->transferPool();
                return p && p->finished().size() >= count && p->allDone();
            },
            120s);
    };
    run(cmd::DownloadThreaded{{remote(server, "src")}, local.str() + "/"});
    ASSERT_TRUE(waitUntilEnded(files.size())) << server.protocolLog();
    run(cmd::ChangeDir{remote(server, "up")});
    run(cmd::UploadThreaded{{(local.path() / "src").string()}});
    ASSERT_TRUE(waitUntilEnded(2 * files.size())) << server.protocolLog();
    for (const auto& f : engine->transferPool()->finished())
        EXPECT_EQ(f.outcome, JobOutcome::Completed) << f.job.source;
    for (const auto& [name, content] : files) {
        EXPECT_TRUE(readFile(local.path() / "src" / name) == content) << name;
        EXPECT_TRUE(readFile(server.root().path() / "up/src" / name) == content) << name;
    }
    EXPECT_EQ(engine->transferPool()->workerCount(), 3);
    stopEngine();
}

// Against a server without TLS: "required" stops before the user name, "when offered" goes on
// in clear text, "plain only" never asks.
TEST_F(TlsSession, APlainServerMeetsEachEncryptionChoice) {
    struct Case {
        std::int32_t encryption;
        bool logsIn;
        std::vector<std::string> firstCommands;
    };
    for (const Case& c : {Case{Encryption::Required, false, {"AUTH TLS"}},
                          Case{Encryption::WhenOffered, true, {"AUTH TLS", "USER u", "PASS p"}},
                          Case{Encryption::Off, true, {"USER u", "PASS p"}}}) {
        SCOPED_TRACE(c.encryption);
        testsupport::ScriptedFtpServer server; // AUTH gets "502 Not implemented."
        server.reply("PWD", "257 \"/\" is current.");
        useScripted(server.port(), 1);
        record.update([&](ThostInfo& h) { h.encryption = c.encryption; });
        window.clear();
        EXPECT_EQ(start(), c.logsIn);
        auto received = server.received();
        received.resize(std::min(received.size(), c.firstCommands.size() + 1));
        if (!c.logsIn) {
            EXPECT_EQ(received, c.firstCommands);
            EXPECT_TRUE(window.waitForLine("The server does not offer TLS and this site requires "
                                           "it: the login was cancelled before the user name "
                                           "and password were sent.",
                                           2s));
        } else {
            received.resize(c.firstCommands.size());
            EXPECT_EQ(received, c.firstCommands);
            EXPECT_EQ(window.countLine("The server does not offer TLS: going on without "
                                       "encryption."),
                      c.encryption == Encryption::WhenOffered ? 1 : 0);
        }
        if (engine && !engine->ended)
            stopEngine();
        else if (engine)
            engine->join();
        engine.reset();
    }
}

// A self-signed certificate nobody trusted ends the login before the user name is sent.
TEST_F(TlsSession, AnUntrustedCertificateEndsTheLoginBeforeTheUserName) {
    VsftpdServer server(VsftpdOptions{.tls = true});
    useTlsServer(server, 1);
    record.update([](ThostInfo& h) { h.trustedCertificate.clear(); });
    EXPECT_FALSE(start());
    engine->join();
    const std::string log = server.protocolLog();
    EXPECT_NE(log.find("\"AUTH TLS\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"USER "), std::string::npos) << log;
    EXPECT_EQ(log.find("\"PASS "), std::string::npos) << log;
}

// tcpdump on the loopback interface for one address; the test runs as root in CI.
class LoopbackCapture {
public:
    LoopbackCapture(const std::string& address, const fs::path& file) : file_(file) {
        const fs::path err = file.string() + ".err";
        // Immediate mode: packets still in the capture buffer when tcpdump is stopped would
        // be lost.
        std::vector<std::string> argv = {"tcpdump", "-i",          "lo",   "--immediate-mode",
                                         "-U",      "-n",          "-s",   "0",
                                         "-w",      file.string(), "host", address};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
        if (posix_spawnp(&pid_, "tcpdump", &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            if (fs::exists(err) && readFile(err).find("listening on") != std::string::npos) {
                listening_ = true;
                break;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (fs::exists(err))
            why_ = readFile(err);
    }
    ~LoopbackCapture() { stop(); }
    bool listening() const { return listening_; }
    const std::string& why() const { return why_; }
    std::string stop() {
        if (pid_ > 0) {
            // A moment for the last packets to reach the file.
            std::this_thread::sleep_for(500ms);
            ::kill(pid_, SIGINT);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return fs::exists(file_) ? readFile(file_) : std::string();
    }

private:
    fs::path file_;
    pid_t pid_ = -1;
    bool listening_ = false;
    std::string why_;
};

// What crosses the wire: in clear text the password and the file's bytes are there to read
// (which shows the capture works); under TLS neither is.
TEST_F(TlsSession, ACaptureShowsNeitherPasswordNorFileContentUnderTls) {
    // An address of its own, so the capture holds this test's traffic only.
    const std::string address = "127.0.0.93";
    const std::string marker = "file-content-marker-6be1f0c2d9";
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += marker + "\n";
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        PyFtpServer server(PyFtpOptions{.host = address, .tls = tls});
        writeFile(server.root().path() / "secret.txt", content);
        TempDir dir;
        LoopbackCapture capture(address, dir.path() / "lo.pcap");
        if (!capture.listening())
            GTEST_SKIP() << "tcpdump cannot capture here: " << capture.why();
        if (tls)
            useTlsServer(server, 1);
        else
            useServer(server, "*", 1);
        ASSERT_TRUE(start()) << server.log();
        TempDir local;
        run(cmd::Download{{"/secret.txt"}, local.str() + "/"});
        run(cmd::ChangeDir{"/"});
        run(cmd::Upload{{(local.path() / "secret.txt").string()}});
        stopEngine();
        EXPECT_TRUE(readFile(local.path() / "secret.txt") == content);
        const std::string wire = capture.stop();
        ASSERT_GT(wire.size(), 1000u);
        const bool passwordSeen = wire.find("PASS " + server.password()) != std::string::npos;
        const bool contentSeen = wire.find(marker) != std::string::npos;
        EXPECT_EQ(passwordSeen, !tls);
        EXPECT_EQ(contentSeen, !tls);
    }
}

} // namespace
