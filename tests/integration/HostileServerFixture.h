#pragma once
// What the hostile-server tests share: a scripted server's side of the tricks, and an engine
// fixture that starts a fresh session on such a server.

#include "core/engine/ops/ListFolder.h"
#include "shared/Trace.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// The namespace also brings the names the hostile-server tests use.
namespace hostile {

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScriptedFtpServer;
using testsupport::TempDir;
using testsupport::writeFile;

using Conn = ScriptedFtpServer::Conn;

inline constexpr int kPassive = 1;
inline constexpr int kActive = 0;
inline const char* modeName(int mode) {
    return mode == kPassive ? "passive" : "active";
}

// Waits on the server side without holding up the server's destructor.
inline void idle(const Conn& c, std::chrono::milliseconds total) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!c.stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
}

// Holds a command unanswered until the client goes away (or the server stops).
inline void neverAnswer(Conn& c) {
    while (!c.stopping) {
        try {
            c.control.readLine(200);
        } catch (const platform::net::SocketError& e) {
            if (e.kind() != platform::net::SocketErrorKind::TimedOut)
                return;
        }
    }
}

// Reads the data connection until the client closes it (or 20 s pass).
inline void drain(platform::net::TcpClient& data) {
    data.setIoTimeout(20000);
    try {
        data.receiveTo([](const char*, std::size_t) {});
    } catch (const platform::net::SocketError&) {
    }
}

inline bool anyReceived(const ScriptedFtpServer& s,
                        const std::function<bool(const std::string&)>& f) {
    for (const auto& line : s.received())
        if (f(line))
            return true;
    return false;
}

inline int countTransferLines(const std::string& part) {
    int n = 0;
    for (const auto& line : Trace::instance().transferLines())
        n += line.find(part) != std::string::npos;
    return n;
}

class HostileServer : public testsupport::EngineFixture {
protected:
    void stopEngine() {
        if (!engine)
            return;
        engine->quitRequested = true;
        engine->join();
        engine.reset();
    }
    void TearDown() override { stopEngine(); }
    // A fresh engine on `server` in `mode`, with an empty window record and trace.
    void startOn(const ScriptedFtpServer& server, int mode) {
        stopEngine();
        window.clear();
        Trace::instance().clear();
        useScripted(server.port(), mode);
        ASSERT_TRUE(start());
    }
    // The session is still in step: the next command gets its own reply.
    void expectInStep() {
        const int before = window.countLine("215 UNIX Type: L8");
        run(cmd::Custom{"SYST"});
        EXPECT_EQ(window.countLine("215 UNIX Type: L8"), before + 1);
    }
};

} // namespace hostile
