#pragma once
// A session engine on a temporary settings tree, driven the way the window drives it, with a
// recording window. Header-only: only engine tests include it, and they link the engine.

#include "core/engine/CommandText.h"
#include "core/engine/SessionEngine.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Trace.h"
#include "support/FtpServers.h"
#include "support/RecordingWindowPort.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Short pauses keep the attempt tests quick; the logic is the same.
        temp.seed({{"retry_timeout", 1}, {"login_retry_delay", 1}, {"connection_timeout", 5}});
        platform::Registry reg(temp.file());
        reg.writeString(tandrel::kStayAliveKey, "c1", "NOOP");
        reg.writeInt(tandrel::kStayAliveKey, "w1", 2);
        tandrel::Trace::instance().clear();
    }
    void setting(const char* name, int value) {
        platform::Registry(temp.file()).writeInt(tandrel::kRootKey, name, value);
    }
    std::int32_t hostInt(const std::string& host, const char* name) {
        return platform::Registry(temp.file()).readInt(tandrel::hostKey(host), name);
    }
    void useServer(const FtpServer& s, std::string password = "*", int passive = 1) {
        tandrel::ThostInfo h;
        h.host = s.host();
        h.port = s.port();
        h.username = s.user();
        h.password = password == "*" ? s.password() : password;
        h.initialDir = "";
        h.passive = passive;
        // These tests pin plain FTP's exact exchanges; the TLS tests choose for themselves.
        h.encryption = tandrel::Encryption::Off;
        record.set(h);
    }
    // A scripted server: any account, the given mode, no start folder.
    void useScripted(std::uint16_t port, int passive) {
        tandrel::ThostInfo h;
        h.host = "127.0.0.1";
        h.port = port;
        h.username = "u";
        h.password = "p";
        h.initialDir = "";
        h.passive = passive;
        h.encryption = tandrel::Encryption::Off;
        record.set(h);
    }
    // Starts the engine and waits until it is idle after its start-up; false when it ended.
    bool start() {
        engine = std::make_unique<tandrel::SessionEngine>(window, record);
        engine->start();
        return window.waitFor([&] { return engine->ended || !engine->busy(); },
                              std::chrono::seconds(60)) &&
               !engine->ended;
    }
    // Logs in to `server` after scripting its folder /evil: two names that would leave a
    // download's target folder (../escape.txt, a/b.txt) beside ok.txt.
    bool startOnHostileNames(ScriptedFtpServer& server) {
        server.data("LIST /", "drwxr-xr-x 2 u g 4096 Jan 12 10:30 evil\r\n");
        server.data("LIST /evil/", "-rw-r--r-- 1 u g 5 Jan 12 10:30 ../escape.txt\r\n"
                                   "-rw-r--r-- 1 u g 5 Jan 12 10:30 a/b.txt\r\n"
                                   "-rw-r--r-- 1 u g 5 Jan 12 10:30 ok.txt\r\n");
        server.data("RETR", "hello");
        useScripted(server.port(), 1);
        return start();
    }
    // What the window's doCommand does, without its event pumping.
    void run(const tandrel::SessionCommand& cmd) {
        ASSERT_TRUE(
            window.waitFor([&] { return engine->command.place(cmd); }, std::chrono::seconds(30)));
        ASSERT_TRUE(
            window.waitFor([&] { return engine->command.isIdle(); }, std::chrono::seconds(90)));
    }
    void run(const std::string& text) { run(tandrel::commandFromText(text)); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        const auto listing = engine->listing(); // the rows live as long as this
        for (const auto& row : listing->rows())
            out.push_back(row.name);
        return out;
    }

    TempRegistry temp;
    RecordingWindowPort window;
    tandrel::HostRecord record;
    std::unique_ptr<tandrel::SessionEngine> engine;
};

} // namespace testsupport
