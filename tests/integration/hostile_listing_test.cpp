// The engine against servers whose listings break off, never end, or name rows like paths:
// the session stays usable and nothing outside the target is touched.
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

// ---------------------------------------------------------------------------------------------
// A data connection that breaks off with a reset, served from raw sockets: the fixture's own
// connections only ever close cleanly.

int rawListener(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

void resetAfter(int fd, const std::string& bytes) {
    (void)!::write(fd, bytes.data(), bytes.size());
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

TEST_F(HostileServer, AListingWhoseDataConnectionBreaksLeavesTheSessionUsable) {
    for (int mode : {kPassive, kActive}) {
        SCOPED_TRACE(modeName(mode));
        ScriptedFtpServer server;
        std::atomic<int> lists{0};
        int listener = -1;
        std::string activeHost;
        std::uint16_t activePort = 0;
        server.handle("PASV", [&](Conn& c, const std::string&) {
            std::uint16_t port = 0;
            listener = rawListener(port);
            c.control.writeLine("227 Entering Passive Mode (127,0,0,1," +
                                std::to_string(port / 256) + "," + std::to_string(port % 256) +
                                ").");
        });
        server.handle("PORT", [&](Conn& c, const std::string& line) {
            int n[6] = {};
            std::sscanf(line.c_str(), "PORT %d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4],
                        &n[5]);
            activePort = static_cast<std::uint16_t>(n[4] * 256 + n[5]);
            c.control.writeLine("200 PORT command successful.");
        });
        server.handle("LIST", [&](Conn& c, const std::string&) {
            c.control.writeLine("150 Here it comes.");
            int fd = -1;
            if (listener >= 0) {
                fd = ::accept(listener, nullptr, nullptr);
                ::close(listener);
                listener = -1;
            } else {
                fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(activePort);
                ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            const std::string row = "-rw-r--r-- 1 u g 5 Jan 12 10:30 listed.txt\r\n";
            // A reset that overtakes the client's own connect would fail the connect, not
            // the listing: the client gets time to finish connecting first.
            idle(c, 500ms);
            if (++lists == 1) {
                resetAfter(fd, row + "-rw-r--r-- 1 u g 5 Jan 12 10:30 half");
                c.control.writeLine("426 Connection reset.");
            } else {
                (void)!::write(fd, row.data(), row.size());
                ::close(fd);
                c.control.writeLine("226 Done.");
            }
        });
        startOn(server, mode);
        EXPECT_FALSE(engine->ended);
        const auto pane = window.paneLines();
        EXPECT_EQ(std::count_if(pane.begin(), pane.end(),
                                [](const auto& l) {
                                    return l.color == PaneColor::Red &&
                                           l.text.rfind("Listing failed: the data connection "
                                                        "broke",
                                                        0) == 0;
                                }),
                  1);
        EXPECT_TRUE(names().empty()); // half a listing is not shown as the folder
        run(cmd::Reload{});
        EXPECT_EQ(names(), std::vector<std::string>{"listed.txt"});
        EXPECT_EQ(record.get().passive, mode); // the mode was not the fault
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(HostileServer, AListingLineWithoutEndIsDroppedAtTheCap) {
    ScriptedFtpServer server;
    server.data("LIST", std::string(200 * 1024, 'x') + "\r\n" +
                            "-rw-r--r-- 1 u g 5 Jan 12 10:30 after.txt\r\n");
    startOn(server, kPassive);
    EXPECT_EQ(names(), std::vector<std::string>{"after.txt"});
    EXPECT_EQ(window.countLine("Skipped 1 listing line(s) longer than 64 KB."), 1);
}

// A server that lists a folder inside every folder: the download's walk stops at its depth
// bound with a red line and ends; Stop ends it within a second.
TEST_F(HostileServer, AFolderTreeWithoutEndIsBoundedAndStoppable) {
    ScriptedFtpServer server;
    std::mutex lock;
    std::string cwd = "/";
    std::atomic<int> listDelayMs{0};
    server.handle("CWD", [&](Conn& c, const std::string& line) {
        std::lock_guard guard(lock);
        cwd = line.substr(4);
        c.control.writeLine("250 Changed.");
    });
    server.handle("PWD", [&](Conn& c, const std::string&) {
        std::lock_guard guard(lock);
        c.control.writeLine("257 \"" + cwd + "\" is the current directory.");
    });
    server.handle("LIST", [&](Conn& c, const std::string&) {
        idle(c, std::chrono::milliseconds(listDelayMs.load()));
        c.control.writeLine("150 Here it comes.");
        auto data = c.openData();
        const std::string row = "drwxr-xr-x 2 u g 4096 Jan 12 10:30 sub\r\n";
        data.writeAll(row.data(), row.size());
        data.close();
        c.control.writeLine("226 Done.");
    });
    startOn(server, kPassive);
    TempDir local;
    run(cmd::Download{{"/sub"}, local.path().string()});
    std::string deepest = "/sub/";
    for (int i = 0; i < RemoteWalker::kMaxDepth + 1; ++i)
        deepest += "sub/";
    const std::string bound =
        "Skipping folder: " + deepest + " (deeper than 64 levels: not followed)";
    EXPECT_EQ(window.countLine(bound), 1);

    listDelayMs = 150;
    ASSERT_TRUE(window.waitFor([&] {
        return engine->command.place(cmd::Download{{"/sub"}, local.path().string()});
    }));
    std::this_thread::sleep_for(1s);
    const auto pressed = std::chrono::steady_clock::now();
    engine->command.interrupt(StopWord::Abort);
    ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1500ms);
    // Stopped on the way down, not at the bound. (A Stop that lands in a slow reply wait ends
    // with the lost-connection path instead of "Downloaded cancelled.": either is a stop.)
    EXPECT_EQ(window.countLine(bound), 1);
}

// ---------------------------------------------------------------------------------------------
// Listings without end in rows or bytes: reading stops at the cap, the rows read so far are
// shown, a red line says why, and the session stays in step. The cap is lowered here so that
// reaching it is cheap; the server would send about 8 MB of valid rows.

struct ListingCapGuard {
    explicit ListingCapGuard(ListingCap cap) { setListingCap(cap); }
    ~ListingCapGuard() { setListingCap({}); }
};

void serveRowsWithoutEnd(Conn& c, bool machine) {
    c.control.writeLine("150 Here it comes.");
    auto data = c.openData();
    int n = 0;
    try {
        for (int block = 0; !c.stopping && block < 1000; ++block) {
            std::string rows;
            for (int i = 0; i < 200; ++i, ++n)
                rows += machine ? "type=file;size=5; f" + std::to_string(n) + "\r\n"
                                : "-rw-r--r-- 1 u g 5 Jan 12 10:30 f" + std::to_string(n) + "\r\n";
            data.writeAll(rows.data(), rows.size());
        }
        data.close();
        c.control.writeLine("226 Done.");
    } catch (const platform::net::SocketError&) {
        c.control.writeLine("426 Connection closed; transfer aborted.");
    }
}

TEST_F(HostileServer, AListingWithoutEndIsCutAtTheCap) {
    struct Case {
        const char* what;
        ListingCap cap;
        const char* line;
    };
    const Case cases[] = {
        {"rows",
         {1000, ListingCap{}.bytes},
         "Listing cut: the folder lists more than 1000 entries; only the first 1000 were read."},
        {"bytes",
         {ListingCap{}.rows, 1 << 20},
         "Listing cut: the listing is larger than 1 MB; only its first 1 MB were read."},
    };
    for (bool machine : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(machine ? "MLSD, " : "LIST, ") + c.what);
            ListingCapGuard guard(c.cap);
            ScriptedFtpServer server;
            if (machine)
                server.reply("FEAT", "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End");
            server.handle(machine ? "MLSD" : "LIST", [machine](Conn& conn, const std::string&) {
                serveRowsWithoutEnd(conn, machine);
            });
            startOn(server, kPassive);
            const auto shown = names();
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), "f0");
            EXPECT_EQ(shown.back(), "f" + std::to_string(shown.size() - 1));
            if (c.cap.rows == 1000)
                EXPECT_EQ(shown.size(), 1000u);
            else
                EXPECT_LT(shown.size(), std::size_t{1 << 20} / 20);
            bool red = false;
            for (const auto& line : window.paneLines())
                red |= line.color == PaneColor::Red && line.text == c.line;
            EXPECT_TRUE(red);
            expectInStep();
        }
    }
}

// Rows whose names are paths, in both listing kinds: the window never shows them, the pane
// names each, and a download asked for one anyway is skipped with the same words and touches
// nothing outside the target.
TEST_F(HostileServer, RowsNamedLikePathsAreNotShownAndNotDownloaded) {
    for (bool machine : {false, true}) {
        for (const std::string name : {"../../.ssh/authorized_keys", "/tmp/x"}) {
            SCOPED_TRACE(std::string(machine ? "MLSD " : "LIST ") + name);
            ScriptedFtpServer server;
            auto row = [machine](const std::string& n) {
                return machine ? "type=file;size=5; " + n + "\r\n"
                               : "-rw-r--r-- 1 u g 5 Jan 12 10:30 " + n + "\r\n";
            };
            if (machine)
                server.reply("FEAT", "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End");
            server.data(machine ? "MLSD" : "LIST", row(name) + row("ok.txt"));
            server.data("RETR", "hello");
            startOn(server, kPassive);
            EXPECT_EQ(names(), std::vector<std::string>{"ok.txt"});
            const std::string skipped = "Skipping unsafe name: " + name;
            EXPECT_EQ(window.countLine(skipped), 1);

            TempDir outer;
            const fs::path target = outer.path() / "a" / "b";
            fs::create_directories(target);
            run(cmd::Download{{"/" + name, "/ok.txt"}, target.string()});
            EXPECT_EQ(window.countLine(skipped), 2);
            EXPECT_EQ(window.countLine("Can't read from source disk or file."), 0);
            EXPECT_EQ(readFile(target / "ok.txt"), "hello");
            EXPECT_EQ(std::distance(fs::recursive_directory_iterator(outer.path()),
                                    fs::recursive_directory_iterator()),
                      3); // a, a/b and a/b/ok.txt
            EXPECT_FALSE(anyReceived(server, [](const std::string& l) {
                return l.find("..") != std::string::npos || l.find("tmp") != std::string::npos;
            }));
        }
    }
}

} // namespace
