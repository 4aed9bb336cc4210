// The engine against servers that lie, break off, flood or never end: nothing they send may
// smuggle a command, pass a broken file off as a good one, or hold the session for ever.
#include "HostileServerFixture.h"
#include "core/engine/ops/ListFolder.h"
#include "core/engine/ops/RemoteWalker.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace hostile;

namespace {

// A local file and a listed name that hold line breaks: the command is never sent, a red line
// names the file, and the other file of the batch still goes over.
TEST_F(HostileServer, NamesWithLineBreaksAreSkippedAndTheBatchGoesOn) {
    for (int mode : {kPassive, kActive}) {
        SCOPED_TRACE(modeName(mode));
        ScriptedFtpServer server;
        server.data("LIST", "-rw-r--r-- 1 u g 5 Jan 12 10:30 bad\rRMD precious\r\n"
                            "-rw-r--r-- 1 u g 5 Jan 12 10:30 good.txt\r\n");
        server.data("RETR", "hello");
        startOn(server, mode);
        run(cmd::Reload{});
        TempDir local;
        run(cmd::Download{{"/bad\rRMD precious", "/good.txt"}, local.path().string()});
        EXPECT_EQ(readFile(local.path() / "good.txt"), "hello");
        EXPECT_EQ(window.countLine("Skipped '/bad<CR>RMD precious': a name with a line break is "
                                   "never sent to the server."),
                  1);
        EXPECT_EQ(window.countLine("Downloaded 1 file."), 1);
        EXPECT_EQ(countTransferLines("Skipped."), 1);

        writeFile(local.path() / "crlf\r\nRMD precious", "evil");
        writeFile(local.path() / "fine.txt", "fine");
        run(cmd::Upload{{(local.path() / "crlf\r\nRMD precious").string(),
                         (local.path() / "fine.txt").string()}});
        EXPECT_EQ(window.countLine("Skipped 'crlf<CR><LF>RMD precious': a name with a line "
                                   "break is never sent to the server."),
                  1);
        EXPECT_EQ(server.stored()["fine.txt"], "fine");
        EXPECT_EQ(window.countLine("Uploaded 1 file."), 1);

        EXPECT_FALSE(anyReceived(server, [](const std::string& l) {
            return l.rfind("RMD", 0) == 0 || l.find('\r') != std::string::npos;
        }));
    }
}

// Servers that break off a download, say nothing, or call a short file complete. The file
// keeps what arrived, and pane, log and summary say it failed.
TEST_F(HostileServer, ABrokenDownloadIsNeverReportedAsSuccess) {
    setting("connection_timeout", 2);
    struct Case {
        const char* what;
        ScriptedFtpServer::Handler retr;
        const char* kept;   // what the local file holds afterwards
        const char* reason; // the end of the red line
    };
    const Case cases[] = {
        {"4 of 9 bytes, then 426",
         [](Conn& c, const std::string&) {
             c.control.writeLine("150 Opening data connection.");
             auto data = c.openData();
             data.writeAll("abcd", 4);
             data.close();
             c.control.writeLine("426 Connection closed; transfer aborted.");
         },
         "abcd", "the server answered \"426 Connection closed; transfer aborted.\""},
        {"150, then silence on the data connection",
         [](Conn& c, const std::string&) {
             c.control.writeLine("150 Opening data connection.");
             auto data = c.openData();
             drain(data); // until the client gives up on it
             c.control.writeLine("426 Nothing sent.");
         },
         "", "the data connection failed"},
        {"4 of 9 bytes, then 226",
         [](Conn& c, const std::string&) {
             c.control.writeLine("150 Opening data connection.");
             auto data = c.openData();
             data.writeAll("abcd", 4);
             data.close();
             c.control.writeLine("226 Transfer complete.");
         },
         "abcd", "4 of 9 bytes arrived"},
    };
    for (int mode : {kPassive, kActive}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(modeName(mode)) + ": " + c.what);
            ScriptedFtpServer server;
            server.data("LIST", "-rw-r--r-- 1 u g 9 Jan 12 10:30 f.bin\r\n");
            server.handle("RETR", c.retr);
            startOn(server, mode);
            run(cmd::Reload{});
            TempDir local;
            run(cmd::Download{{"/f.bin"}, local.path().string()});
            ASSERT_TRUE(fs::exists(local.path() / "f.bin"));
            EXPECT_EQ(readFile(local.path() / "f.bin"), c.kept);
            EXPECT_EQ(window.countLine("Downloaded 0 files."), 1);
            EXPECT_EQ(window.countLine("Failed: 1 file."), 1);
            EXPECT_EQ(countTransferLines("Failed."), 1);
            EXPECT_EQ(countTransferLines("Completed."), 0);
            bool named = false;
            for (const auto& line : window.paneLines())
                named |= line.color == PaneColor::Red &&
                         line.text.rfind("Download of '/f.bin' failed: ", 0) == 0 &&
                         line.text.find(c.reason) != std::string::npos;
            EXPECT_TRUE(named);
            expectInStep();
        }
    }
}

TEST_F(HostileServer, AnUploadTheServerDoesNotConfirmIsReportedAsFailed) {
    for (int mode : {kPassive, kActive}) {
        SCOPED_TRACE(modeName(mode));
        ScriptedFtpServer server;
        server.data("LIST", "");
        server.handle("STOR", [](Conn& c, const std::string&) {
            c.control.writeLine("150 Go ahead.");
            auto data = c.openData();
            drain(data);
            c.control.writeLine("451 Local error in processing.");
        });
        startOn(server, mode);
        TempDir local;
        writeFile(local.path() / "up.txt", "content");
        run(cmd::Upload{{(local.path() / "up.txt").string()}});
        EXPECT_EQ(window.countLine("Uploaded 0 files."), 1);
        EXPECT_EQ(window.countLine("Failed: 1 file."), 1);
        EXPECT_EQ(countTransferLines("Failed."), 1);
    }
}

// A multi-line reply is bounded as a whole: by time from its first line and by size.
TEST_F(HostileServer, RepliesWithoutEndAreBounded) {
    setting("connection_timeout", 3);
    setting("connection_attempts", 1);
    {
        SCOPED_TRACE("a greeting that trickles in one line a second");
        ScriptedFtpServer server;
        server.handle("", [](Conn& c, const std::string&) {
            for (int i = 0; !c.stopping && i < 120; ++i) {
                c.control.writeLine("220-still greeting " + std::to_string(i));
                idle(c, 1s);
            }
        });
        useScripted(server.port(), kPassive);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(start());
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
        EXPECT_TRUE(
            window.waitForLine("Greeting failed: the server's reply did not end in time", 5s));
        stopEngine();
    }
    {
        SCOPED_TRACE("a PWD reply that floods");
        ScriptedFtpServer server;
        server.handle("PWD", [](Conn& c, const std::string&) {
            const std::string line = "257-" + std::string(200, 'x') + "\r\n";
            std::string block;
            for (int i = 0; i < 100; ++i)
                block += line;
            // About 50 MB unless the client stops reading first.
            for (int i = 0; !c.stopping && i < 2500; ++i)
                c.control.writeAll(block.data(), block.size());
        });
        window.clear();
        useScripted(server.port(), kPassive);
        start();
        ASSERT_TRUE(window.waitForLine("Connection reset by peer.", 30s));
        const auto trace = Trace::instance().debugLines();
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& l) {
            return l.find("the server's reply is too large") != std::string::npos;
        }));
        // Nothing of the flood reached the pane.
        EXPECT_LT(window.paneLines().size(), 200u);
        stopEngine();
    }
}

// A server that never answers a command holds the session only until Stop or quit.
TEST_F(HostileServer, StopAndQuitEndTheWaitForASilentReply) {
    setting("connection_timeout", 60);
    ScriptedFtpServer server;
    server.handle("XSLOW", [](Conn& c, const std::string&) { neverAnswer(c); });
    for (const char* how : {"Stop", "quit"}) {
        SCOPED_TRACE(how);
        startOn(server, kPassive);
        ASSERT_TRUE(window.waitFor([&] { return engine->command.place(cmd::Custom{"XSLOW"}); }));
        std::this_thread::sleep_for(1s);
        const auto pressed = std::chrono::steady_clock::now();
        if (std::string(how) == "Stop") {
            engine->command.interrupt(StopWord::Abort);
            EXPECT_TRUE(window.waitForLine("Connection reset by peer.", 3s));
        } else {
            engine->quitRequested = true;
            EXPECT_TRUE(window.waitFor([&] { return engine->ended.load(); }, 5s));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, 3s);
        stopEngine();
    }
}

// FEAT replies that are broken: the login goes on without the features, and the replies after
// it are read in step.
TEST_F(HostileServer, ABrokenFeatReplyLeavesTheLoginWithoutFeatures) {
    setting("connection_timeout", 2);
    std::string manyLines = "211-Features:";
    for (int i = 0; i < 10001; ++i)
        manyLines += "\r\n X" + std::to_string(i);
    manyLines += "\r\n211 End";
    struct Case {
        const char* what;
        ScriptedFtpServer::Handler feat;
    };
    const Case cases[] = {
        {"a reply without its last line",
         [](Conn& c, const std::string&) {
             c.control.writeLine("211-Features:\r\n MLST type*;size*;\r\n UTF8");
         }},
        {"a line longer than a reply line may be",
         [](Conn& c, const std::string&) {
             c.control.writeLine("211-Features:\r\n " + std::string(100 * 1024, 'x') +
                                 "\r\n MLST type*;\r\n211 End");
         }},
        {"more lines than a reply may hold",
         [&manyLines](Conn& c, const std::string&) { c.control.writeLine(manyLines); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtpServer server;
        server.handle("FEAT", c.feat);
        server.data("LIST", "-rw-r--r-- 1 u g 5 Jan 12 10:30 listed.txt\r\n");
        stopEngine();
        window.clear();
        useScripted(server.port(), kPassive);
        ASSERT_TRUE(start());
        EXPECT_EQ(names(), std::vector<std::string>{"listed.txt"});
        EXPECT_FALSE(anyReceived(server, [](const std::string& l) { return l == "MLSD"; }));
        expectInStep();
    }
}

// A TLS handshake the server trickles one byte at a time, each well within the read time-out:
// the handshake as a whole ends at the connection time-out, and quit ends the session at once.
TEST_F(HostileServer, ATrickledTlsHandshakeEndsAtTheConnectionTimeout) {
    setting("connection_timeout", 3);
    setting("connection_attempts", 1);
    ScriptedFtpServer server;
    server.handle("AUTH", [](Conn& c, const std::string&) {
        c.control.writeLine("234 Proceed with negotiation.");
        // A handshake record that announces 16 KB and never gets there.
        const char header[] = {0x16, 0x03, 0x03, 0x40, 0x00};
        c.control.writeAll(header, sizeof header);
        try {
            for (int i = 0; !c.stopping && i < 60; ++i) {
                idle(c, 1s);
                c.control.writeAll("\0", 1);
            }
        } catch (const platform::net::SocketError&) {
        }
    });
    for (const char* how : {"deadline", "quit"}) {
        SCOPED_TRACE(how);
        window.clear();
        useScripted(server.port(), kPassive);
        record.update([](ThostInfo& h) { h.encryption = Encryption::Required; });
        const auto began = std::chrono::steady_clock::now();
        if (std::string(how) == "deadline") {
            EXPECT_FALSE(start());
            EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
            EXPECT_EQ(window.countLine("The TLS negotiation failed: the TLS handshake timed out"),
                      1);
        } else {
            // Quit, long before the handshake's own deadline.
            setting("connection_timeout", 30);
            const auto auths = [&] {
                const auto lines = server.received();
                return std::count(lines.begin(), lines.end(), std::string("AUTH TLS"));
            };
            const auto authsBefore = auths();
            engine = std::make_unique<SessionEngine>(window, record);
            engine->start();
            // Well inside the handshake, after the server's first trickled bytes.
            ASSERT_TRUE(window.waitFor([&] { return auths() > authsBefore; }, 20s));
            std::this_thread::sleep_for(1500ms);
            engine->quitRequested = true;
            const auto pressed = std::chrono::steady_clock::now();
            EXPECT_TRUE(window.waitFor([&] { return engine->ended.load(); }, 10s));
            EXPECT_LT(std::chrono::steady_clock::now() - pressed, 8s);
        }
        EXPECT_FALSE(anyReceived(server, [](const std::string& l) {
            return l.rfind("USER", 0) == 0 || l.rfind("PASS", 0) == 0;
        }));
        stopEngine();
    }
}

// The control connection goes in the middle of a download: the pane names the file and where
// it stopped before the lost-connection box, the file keeps what arrived under its own name, and
// the next download of it offers to resume and completes it.
TEST_F(HostileServer, ADownloadCutByALostConnectionSaysWhereItStoppedAndResumes) {
    std::atomic<int> retrs{0};
    ScriptedFtpServer server;
    server.data("LIST", "-rw-r--r-- 1 u g 9 Jan 12 10:30 f.bin\r\n");
    server.handle("RETR", [&](Conn& c, const std::string&) {
        c.control.writeLine("150 Opening data connection.");
        auto data = c.openData();
        if (retrs++ == 0) {
            data.writeAll("abcd", 4);
            data.close();
            c.control.close();
            return;
        }
        data.writeAll("efghi", 5);
        data.close();
        c.control.writeLine("226 Transfer complete.");
    });
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& text) { boxes.push_back(text); };
    startOn(server, kPassive);
    TempDir local;
    const std::string file = (local.path() / "f.bin").string();
    run(cmd::Download{{"/f.bin"}, local.path().string()});
    EXPECT_EQ(readFile(file), "abcd");
    const std::string stopped = "Download of '/f.bin' stopped at 4 of 9 bytes: the connection "
                                "was lost. What arrived is kept in '" +
                                file + "' for a later resume.";
    const auto lines = window.paneLines();
    const auto said = std::find(lines.begin(), lines.end(),
                                testsupport::RecordingWindowPort::Line{stopped, PaneColor::Red});
    ASSERT_NE(said, lines.end());
    const auto reset = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.text == "Connection reset by peer.";
    });
    EXPECT_LT(said, reset) << "said before the lost-connection box";
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection reset by peer. Press OK to reconnect."});
    EXPECT_EQ(countTransferLines("Failed."), 1);
    ASSERT_EQ(window.count<ev::LoginCompleted>(), 2) << "the session reconnected";

    window.queueOverwrite("Resume");
    run(cmd::Download{{"/f.bin"}, local.path().string()});
    ASSERT_EQ(window.overwriteQuestions().size(), 1u);
    EXPECT_TRUE(window.overwriteQuestions()[0].resumeAllowed);
    EXPECT_TRUE(anyReceived(server, [](const std::string& l) { return l == "REST 4"; }));
    EXPECT_EQ(readFile(file), "abcdefghi");
    EXPECT_EQ(window.countLine("Downloaded 1 file."), 1);
}

// The connection goes before the file's data began: nothing is written, and the pane says the
// download did not start.
TEST_F(HostileServer, ADownloadTheLostConnectionStoppedBeforeItsDataSaysSo) {
    ScriptedFtpServer server;
    server.data("LIST", "-rw-r--r-- 1 u g 9 Jan 12 10:30 f.bin\r\n");
    server.handle("RETR", [](Conn& c, const std::string&) { c.control.close(); });
    startOn(server, kPassive);
    TempDir local;
    run(cmd::Download{{"/f.bin"}, local.path().string()});
    EXPECT_FALSE(fs::exists(local.path() / "f.bin"));
    const auto lines = window.paneLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        testsupport::RecordingWindowPort::Line{
                            "Download of '/f.bin' did not start: the connection was lost.",
                            PaneColor::Red}),
              lines.end());
}

} // namespace
