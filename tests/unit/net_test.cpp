// The TCP client and listener against each other on loopback.

#include "platform/net/HostName.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpListener.h"
#include "platform/net/ZeroCopy.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform::net;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A listener whose single accepted connection is driven by `serve` on its own thread.
class Peer {
public:
    // listener_ is constructed in the initializer list before the thread starts in the body, so it
    // is already listening when accept runs; the accepted connection lives on the thread until
    // serve returns.
    explicit Peer(std::function<void(TcpClient&)> serve) : listener_("127.0.0.1") {
        thread_ = std::thread([this, serve = std::move(serve)] {
            try {
                TcpClient c = listener_.accept(10000);
                serve(c);
            } catch (const SocketError&) {
                // the client side decides what the test expects
            }
        });
    }
    // Joining here makes each test wait for its serve function, which keeps lambdas that capture
    // the test's locals by reference valid while they run.
    ~Peer() { thread_.join(); }
    std::uint16_t port() const { return listener_.port(); }

private:
    TcpListener listener_;
    std::thread thread_;
};

// Connects with a 5 s time-out and returns the client by value, so TcpClient must be movable.
TcpClient connectTo(const Peer& peer) {
    TcpClient c;
    c.connect("127.0.0.1", peer.port(), 5000);
    return c;
}

// Elapsed whole milliseconds on the steady clock, truncated.
long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

} // namespace

TEST(TcpClient, LinesSurvivePacketBoundaries) {
    struct Case {
        const char* name;
        std::vector<std::string> packets;
        std::vector<std::string> lines;
        std::string rest; // what a stream read gets after the lines
    };
    const std::vector<Case> cases = {
        {"whole lines in one packet", {"220 a\r\n331 b\r\n"}, {"220 a", "331 b"}, ""},
        {"CR and LF in different packets",
         {"220 hel", "lo\r", "\n230 ok\r\n"},
         {"220 hello", "230 ok"},
         ""},
        {"bare LF ends a line too", {"150 x\n226 y\r\n"}, {"150 x", "226 y"}, ""},
        {"empty line", {"\r\n220 z\r\n"}, {"", "220 z"}, ""},
        {"bytes after the line are kept", {"227 (1,2)\r\nDATA", "MORE"}, {"227 (1,2)"}, "DATAMORE"},
        {"one byte at a time", {"2", "2", "0", " ", "q", "\r", "\n"}, {"220 q"}, ""},
    };
    // The stream after the lines, through the copy loop and through the file path (which
    // splices in the kernel where it can, so the file is read back rather than the sink's bytes).
    const std::string file = ::testing::TempDir() + "net_test_rest.bin";
    // Every case runs once with each receive path.
    for (const bool toFile : {false, true}) {
        for (const auto& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + (toFile ? " (to a file)" : ""));
            Peer peer([&](TcpClient& s) {
                for (const auto& p : tc.packets) {
                    s.writeAll(p.data(), p.size());
                    // The pause makes each write likely to arrive as its own segment, so readLine
                    // has to join a line across reads.
                    std::this_thread::sleep_for(5ms);
                }
            });
            TcpClient c = connectTo(peer);
            // readLine returns the text without its CR LF or LF ending.
            for (const auto& expected : tc.lines)
                EXPECT_EQ(c.readLine(5000), expected);
            std::string rest;
            std::uint64_t lastProgress = 0;
            auto progress = [&](std::uint64_t done) {
                lastProgress = done;
                return true;
            };
            if (!toFile) {
                // The count includes bytes readLine had already buffered past the last line, as
                // "DATA" in the case that arrives in the same packet as the 227 line.
                EXPECT_EQ(c.receiveTo([&](const char* d, std::size_t n) { rest.append(d, n); },
                                      progress),
                          tc.rest.size());
            } else {
                const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                ASSERT_GE(fd, 0);
                auto sink = [fd](const char* d, std::size_t n) {
                    // An ASSERT inside a void lambda ends only the lambda, not the test, but the
                    // failure is still recorded.
                    ASSERT_EQ(::write(fd, d, n), static_cast<ssize_t>(n));
                };
                EXPECT_EQ(c.receiveToFile(fd, sink, progress), tc.rest.size());
                ::close(fd);
                std::ifstream in(file, std::ios::binary);
                rest.assign(std::istreambuf_iterator<char>(in), {});
            }
            EXPECT_EQ(rest, tc.rest);
            // With no rest, progress may never be called; lastProgress then stays 0, which still
            // matches.
            EXPECT_EQ(lastProgress, tc.rest.size());
        }
    }
    std::remove(file.c_str());
}

TEST(TcpClient, LineCapIsEnforced) {
    struct Case {
        std::size_t length;
        const char* ending;
        bool accepted;
    };
    // The cap counts the text without its ending: a line of exactly kDefaultLineCap bytes passes
    // with either ending, and one byte more fails.
    const std::vector<Case> cases = {
        {kDefaultLineCap, "\r\n", true},
        {kDefaultLineCap, "\n", true},
        {kDefaultLineCap + 1, "\r\n", false},
        {10 * kDefaultLineCap, "", false}, // never ends: must fail without waiting for more
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.length);
        std::promise<void> done;
        Peer peer([&](TcpClient& s) {
            std::string line(tc.length, 'x');
            line += tc.ending;
            s.writeAll(line.data(), line.size());
            done.get_future().wait_for(10s); // stay open so only the cap can end the read
        });
        TcpClient c = connectTo(peer);
        if (tc.accepted) {
            // The returned size equals the number of x characters, so the ending is part of
            // neither the line nor the cap.
            EXPECT_EQ(c.readLine(5000).size(), tc.length);
        } else {
            try {
                c.readLine(5000);
                ADD_FAILURE() << "a too long line was accepted";
            } catch (const SocketError& e) {
                EXPECT_EQ(e.kind(), SocketErrorKind::LineTooLong) << e.what();
            }
        }
        done.set_value();
    }
}

TEST(TcpClient, ReadTimesOutAndPeerCloseIsAnError) {
    std::promise<void> release;
    Peer peer([&](TcpClient& s) {
        // The peer writes nothing until released, so the first read must run out its 300 ms.
        release.get_future().wait_for(10s);
        s.writeAll("220-par", 7);
    });
    TcpClient c = connectTo(peer);
    const auto t0 = Clock::now();
    try {
        c.readLine(300);
        FAIL() << "no time-out";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.kind(), SocketErrorKind::TimedOut);
        // The time-out message states its duration in milliseconds.
        EXPECT_NE(std::string(e.what()).find("300 ms"), std::string::npos) << e.what();
    }
    // The lower bound allows about 10 ms of clock slack, and the upper bound leaves room for a
    // loaded machine.
    EXPECT_GE(msSince(t0), 290);
    EXPECT_LT(msSince(t0), 1500);
    EXPECT_TRUE(c.isConnected()); // a time-out leaves the decision to the caller

    release.set_value(); // the peer sends half a line and closes
    try {
        // Half a line followed by end of stream is not returned as a line, and the client then
        // counts as disconnected.
        c.readLine(5000);
        FAIL() << "a half line was returned";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.kind(), SocketErrorKind::PeerClosed);
    }
    EXPECT_FALSE(c.isConnected());
}

TEST(TcpClient, CloseFromAnotherThreadUnblocksARead) {
    std::promise<void> done;
    // The peer neither writes nor closes, so only close() can end the read.
    Peer peer([&](TcpClient&) { done.get_future().wait_for(10s); });
    TcpClient c = connectTo(peer);
    std::vector<std::string> statuses;
    std::thread::id statusThread;
    c.setStatusCallback([&](Status s, const std::string&) {
        statuses.push_back(statusName(s));
        statusThread = std::this_thread::get_id();
    });

    // close() runs on another thread while readLine waits with no time-out; the read must end with
    // Aborted in under a second.
    std::thread closer([&] {
        std::this_thread::sleep_for(200ms);
        c.close();
    });
    const auto t0 = Clock::now();
    try {
        c.readLine(kNoTimeout);
        ADD_FAILURE() << "the read returned";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.kind(), SocketErrorKind::Aborted);
    }
    EXPECT_LT(msSince(t0), 1000);
    closer.join();
    done.set_value();

    EXPECT_FALSE(c.isConnected());
    // The disconnect is reported exactly once, as these two statuses in this order.
    EXPECT_EQ(statuses, (std::vector<std::string>{"hsDisconnecting", "hsDisconnected"}));
    EXPECT_EQ(statusThread, std::this_thread::get_id()); // reported where the read ran
    c.close(); // a second close is harmless and reports nothing
    EXPECT_EQ(statuses.size(), 2u);
}

TEST(TcpClient, StatusesAndAddressesOfAConnection) {
    Peer peer([](TcpClient& s) { s.writeLine("220 hi"); });
    TcpClient c;
    std::vector<std::string> statuses;
    c.setStatusCallback([&](Status s, const std::string&) { statuses.push_back(statusName(s)); });
    // Binding the local side to loopback makes localAddress predictable; the system still picks
    // the port, so only a nonzero port is checked.
    c.setLocalBinding("127.0.0.1");
    c.connect("127.0.0.1", peer.port(), 5000);
    EXPECT_TRUE(c.isConnected());
    EXPECT_EQ(c.peerAddress(), "127.0.0.1");
    EXPECT_EQ(c.peerPort(), peer.port());
    EXPECT_EQ(c.localAddress(), "127.0.0.1");
    EXPECT_NE(c.localPort(), 0);
    EXPECT_EQ(c.readLine(5000), "220 hi");
    c.close();
    // Resolving is reported even though the host is already a numeric address.
    EXPECT_EQ(statuses, (std::vector<std::string>{"hsResolving", "hsConnecting", "hsConnected",
                                                  "hsDisconnecting", "hsDisconnected"}));
    EXPECT_EQ(c.peerAddress(), "127.0.0.1"); // still known after the close
}

TEST(TcpClient, WorksOverIpv6Loopback) {
    std::unique_ptr<TcpListener> listener;
    try {
        // Where no IPv6 loopback can be bound, the constructor throws and the test is skipped
        // instead of failing.
        listener = std::make_unique<TcpListener>("::1");
    } catch (const SocketError&) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    std::thread server([&] {
        TcpClient s = listener->accept(5000);
        s.writeLine("220 six");
    });
    TcpClient c;
    // In URL brackets, as users copy it from an address.
    c.connect("[::1]", listener->port(), 5000);
    // The peer address is reported in bare form, without the brackets.
    EXPECT_EQ(c.peerAddress(), "::1");
    EXPECT_EQ(c.readLine(5000), "220 six");
    server.join();
}

TEST(HostName, BracketsComeOffIpv6AddressesOnly) {
    struct Case {
        const char* typed;
        const char* bare;
    } cases[] = {
        {"[::1]", "::1"},
        {"[2001:db8::1]", "2001:db8::1"},
        {" [::1] ", " [::1] "},
        {"::1", "::1"},
        {"127.0.0.1", "127.0.0.1"},
        {"[host]", "[host]"},
        {"ftp.example.org", "ftp.example.org"},
        {"[]", "[]"},
        {"[::1", "[::1"},
    };
    // Brackets come off only when the whole text is one bracketed IPv6 address; surrounding
    // blanks, a missing bracket, empty brackets or a host name keep the text as typed.
    for (const auto& c : cases)
        EXPECT_EQ(bareHostName(c.typed), c.bare) << c.typed;
}

TEST(TcpClient, ConnectFailuresAreSocketErrors) {
    std::uint16_t closedPort;
    {
        // The listener closes at the end of this block, leaving a port that was just free on
        // loopback, so a connect there is expected to be refused.
        TcpListener l("127.0.0.1");
        closedPort = l.port();
    }
    TcpClient c;
    try {
        c.connect("127.0.0.1", closedPort, 2000);
        FAIL() << "connected to a closed port";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.kind(), SocketErrorKind::Refused) << e.what();
    }
    EXPECT_FALSE(c.isConnected());

    // A listener that never accepts and whose queue is full drops new handshakes, so the
    // connect can only end by its time-out.
    TcpListener full;
    // A backlog of 0 asks for the smallest queue; queued keeps each successful connection open so
    // the queue stays full, and the loop stops at the first time-out or after eight tries.
    full.listen("127.0.0.1", 0, 0);
    std::vector<TcpClient> queued;
    const auto t0 = Clock::now();
    bool timedOut = false;
    for (int i = 0; i < 8 && !timedOut; ++i) {
        TcpClient q;
        try {
            q.connect("127.0.0.1", full.port(), 300);
            queued.push_back(std::move(q));
        } catch (const SocketError& e) {
            EXPECT_EQ(e.kind(), SocketErrorKind::TimedOut) << e.what();
            timedOut = true;
        }
    }
    EXPECT_TRUE(timedOut);
    // Even if all eight tries time out, 8 × 300 ms is 2.4 s, well under the 5 s bound.
    EXPECT_LT(msSince(t0), 5000);
}

TEST(TcpListener, AcceptTimesOutAndCloseAbortsIt) {
    TcpListener l("127.0.0.1");
    EXPECT_NE(l.port(), 0);
    EXPECT_EQ(l.address(), "127.0.0.1");
    auto t0 = Clock::now();
    // The inner catch checks the kind and rethrows, so EXPECT_THROW still sees a SocketError.
    EXPECT_THROW(
        try { l.accept(200); } catch (const SocketError& e) {
            EXPECT_EQ(e.kind(), SocketErrorKind::TimedOut);
            throw;
        },
        SocketError);
    EXPECT_LT(msSince(t0), 1500);

    std::thread closer([&] {
        std::this_thread::sleep_for(200ms);
        l.close();
    });
    t0 = Clock::now();
    try {
        l.accept(kNoTimeout);
        ADD_FAILURE() << "accept returned";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.kind(), SocketErrorKind::Aborted);
    }
    EXPECT_LT(msSince(t0), 1000);
    closer.join();
    // A close from another thread also leaves the listener no longer listening.
    EXPECT_FALSE(l.isListening());
}

namespace {

// 64 << 20 bytes is 64 MiB, far more than one read, so progress must be called more than once.
constexpr std::uint64_t kBig = 64ull << 20;

// Each byte depends on its absolute position, so the sink can detect shifted or reordered data.
char patternAt(std::uint64_t i) {
    return static_cast<char>((i * 131) >> 7);
}

// Yields kBig bytes of a position-dependent pattern.
struct PatternSource {
    std::uint64_t pos = 0;
    std::size_t operator()(char* buf, std::size_t cap) {
        // Returns fewer than cap near the end and 0 once all kBig bytes have been given.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(cap, kBig - pos));
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = patternAt(pos + i);
        pos += n;
        return n;
    }
};

// Checks that what arrives is the pattern, in order.
struct PatternSink {
    std::uint64_t pos = 0;
    // intact stays false after the first mismatch, while pos keeps counting every byte.
    bool intact = true;
    void operator()(const char* d, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            intact = intact && d[i] == patternAt(pos + i);
        pos += n;
    }
};

} // namespace

TEST(TcpClient, Streams64MiBBothWays) {
    {
        // The peer streams the whole pattern and then returns, and receiveTo ends when that side
        // closes.
        Peer peer([](TcpClient& s) { s.sendFrom(PatternSource{}); });
        TcpClient c = connectTo(peer);
        PatternSink sink;
        std::uint64_t lastProgress = 0;
        int calls = 0;
        const std::uint64_t got = c.receiveTo([&](const char* d, std::size_t n) { sink(d, n); },
                                              [&](std::uint64_t soFar) {
                                                  // Progress is cumulative and must rise strictly from
                                                  // call to call.
                                                  EXPECT_GT(soFar, lastProgress);
                                                  lastProgress = soFar;
                                                  ++calls;
                                                  return true;
                                              });
        EXPECT_EQ(got, kBig);
        EXPECT_EQ(lastProgress, kBig);
        EXPECT_GT(calls, 1);
        EXPECT_TRUE(sink.intact);
        EXPECT_FALSE(c.isConnected()); // the peer closed
    }
    PatternSink sink;
    {
        Peer peer(
            [&](TcpClient& s) { s.receiveTo([&](const char* d, std::size_t n) { sink(d, n); }); });
        TcpClient c = connectTo(peer);
        std::uint64_t lastProgress = 0;
        const std::uint64_t sent = c.sendFrom(PatternSource{}, [&](std::uint64_t n) {
            lastProgress = n;
            return true;
        });
        EXPECT_EQ(sent, kBig);
        EXPECT_EQ(lastProgress, kBig);
        c.close(); // ends the file for the receiver
    }
    // These checks come after the block, when the peer thread has finished writing sink.
    EXPECT_EQ(sink.pos, kBig);
    EXPECT_TRUE(sink.intact);
}

TEST(TcpClient, ProgressCanStopAStream) {
    struct Case {
        const char* name;
        bool byClose; // stop by calling close() instead of returning false
    };
    for (const Case tc :
         {Case{"progress returns false", false}, Case{"progress calls close", true}}) {
        SCOPED_TRACE(tc.name);
        Peer peer([](TcpClient& s) {
            try {
                s.sendFrom(PatternSource{});
            } catch (const SocketError&) {
                // the receiver went away, as intended
            }
        });
        TcpClient c = connectTo(peer);
        std::uint64_t received = 0;
        try {
            c.receiveTo([&](const char*, std::size_t n) { received += n; },
                        [&](std::uint64_t soFar) {
                            // The first MiB passes; after that the stream is stopped, either by
                            // returning false or by closing from inside the callback.
                            if (soFar < (1u << 20))
                                return true;
                            if (tc.byClose)
                                c.close();
                            return tc.byClose; // after close() the answer no longer matters
                        });
            ADD_FAILURE() << "the stream was not stopped";
        } catch (const SocketError& e) {
            // Both ways of stopping end in Aborted, not in a normal return.
            EXPECT_EQ(e.kind(), SocketErrorKind::Aborted) << e.what();
        }
        EXPECT_GE(received, 1u << 20);
        // Less than the full 64 MiB arrived, so the stop took effect before the stream ended.
        EXPECT_LT(received, kBig);
        EXPECT_FALSE(c.isConnected());
        // The client is closed after the stop, so even a short read fails instead of waiting.
        EXPECT_THROW(c.readLine(100), SocketError);
    }
}

// An upload whose connection goes away must end in the usual error. sendfile(2) raises SIGPIPE,
// which this test program leaves at its default action: a signal that got through would end
// the whole program here instead of failing one test.
TEST(TcpClient, AnUploadOnADeadConnectionFailsWithoutSigpipe) {
    namespace zc = platform::net::zerocopy;
    // Sets SIGPIPE to its default action and checks that nothing had changed it, so the test
    // cannot pass just because the signal was ignored for the whole process.
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    const std::string file = ::testing::TempDir() + "net_test_upload.bin";
    {
        std::ofstream out(file, std::ios::binary);
        // 32 blocks of 1 MiB make a 32 MiB file, far more than the peer's 64 KiB read, so the
        // upload is still sending when the connection dies.
        const std::string block(1 << 20, 'u');
        for (int i = 0; i < 32; ++i)
            out << block;
    }
    struct Case {
        const char* name;
        bool peerCloses; // otherwise our own side is shut before the first byte: EPIPE at once
    };
    for (const bool fast : {true, false}) {
        for (const Case tc : {Case{"our side shut", false}, Case{"peer closes midway", true}}) {
            SCOPED_TRACE(std::string(tc.name) + (fast ? ", zero-copy" : ", copy loop"));
            // Always forces the zero-copy path and Off forces the copy loop.
            zc::setMode(fast ? zc::Mode::Always : zc::Mode::Off); // the peer is on loopback
            Peer peer([&](TcpClient& s) {
                // In the case where our side is shut, the peer returns at once without reading.
                if (!tc.peerCloses)
                    return;
                std::vector<char> buffer(64 * 1024);
                s.readSome(buffer.data(), buffer.size(), 5000);
                s.close(); // unread data in the queue: the kernel answers with a reset
            });
            TcpClient c = connectTo(peer);
            if (!tc.peerCloses)
                c.shutdownSending();
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const std::uint64_t movedBefore = zc::bytesMoved();
            try {
                // The read callback supplies file bytes to the copy loop; it returns 0 at end of
                // file or on a read error.
                c.sendFromFile(fd, [fd](char* b, std::size_t n) -> std::size_t {
                    const ssize_t r = ::read(fd, b, n);
                    return r > 0 ? static_cast<std::size_t>(r) : 0;
                });
                ADD_FAILURE() << "the upload did not fail";
            } catch (const SocketError& e) {
                // Any kind but Aborted is accepted, because the failure must come from the dead
                // connection and not from a stop.
                EXPECT_NE(e.kind(), SocketErrorKind::Aborted) << e.what();
            }
            ::close(fd);
            if (!fast) {
                // With zero-copy off the counter must not move, which shows that the copy loop
                // handled the attempt.
                EXPECT_EQ(zc::bytesMoved(), movedBefore);
            }
            // Nothing is left behind: no SIGPIPE waiting and none held back any more.
            sigset_t pending, mask;
            sigpending(&pending);
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            // SIGPIPE must be neither pending nor left blocked in this thread's mask.
            EXPECT_FALSE(sigismember(&pending, SIGPIPE));
            EXPECT_FALSE(sigismember(&mask, SIGPIPE));
        }
    }
    // Puts the zero-copy mode back to On for the tests that follow.
    zc::setMode(zc::Mode::On);
    std::remove(file.c_str());
}
