// The engine connecting and logging in to real servers on 127.0.0.1, with a recording window.
#include "platform/net/TcpListener.h"
#include "platform/registry/Registry.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace servertest;
using testsupport::RecordingWindowPort;
using Line = RecordingWindowPort::Line;

namespace {

// The tests below use what EngineFixture provides, namely window, record, engine, start, run,
// useServer, setting and hostInt, and add nothing of their own.
class EngineLogin : public testsupport::EngineFixture {};

// The pane is checked in order: three connection notes, the greeting at index 3, then the sixteen
// entries of `rest` from index 4 on.
TEST_F(EngineLogin, SuccessfulLoginShowsTheWholeConversation) {
    PyFtpServer server;
    useServer(server);
    // Streaming server.log() into the assertion shows the server's own log only when the login
    // fails.
    ASSERT_TRUE(start()) << server.log();

    auto lines = window.paneLines();
    // Four connection and greeting lines plus the sixteen in `rest` make 20; without this check
    // the indexing below could read past the vector.
    ASSERT_GE(lines.size(), 20u);
    const Line expected[] = {
        {"Connection attempt 1 of 3 to 127.0.0.1...", PaneColor::Black},
        {"Resolving 127.0.0.1...", PaneColor::Black},
        {"Connected to 127.0.0.1. Receiveing greeting message...", PaneColor::Black},
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].text, expected[i].text);
    // Only the prefix is compared because the greeting text belongs to the server; "220 " with a
    // space is the reply's final line.
    EXPECT_EQ(lines[3].text.substr(0, 4), "220 ");
    EXPECT_EQ(lines[3].color, PaneColor::Green);
    // Commands in blue, positive replies in green, notes in black.
    const std::vector<std::pair<std::string, PaneColor>> rest = {
        {"Login attempt 1 of 3...", PaneColor::Black},
        {"USER test", PaneColor::Blue},
        {"331", PaneColor::Green},
        {"PASS *******", PaneColor::Blue},
        {"230", PaneColor::Green},
        {"TYPE I", PaneColor::Blue},
        {"200", PaneColor::Green},
        {"SYST", PaneColor::Blue},
        {"215", PaneColor::Green},
        {"REST 1", PaneColor::Blue},
        {"350", PaneColor::Green},
        {"REST 0", PaneColor::Blue},
        {"350", PaneColor::Green},
        {"Login completed.", PaneColor::Black},
        {"PWD", PaneColor::Blue},
        {"257", PaneColor::Green},
    };
    // Each entry is a prefix, so a reply matches by its code alone: "331" accepts whatever text
    // the server puts after it. Streaming `i` names the failing entry.
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto& line = lines[4 + i];
        EXPECT_EQ(line.text.substr(0, rest[i].first.size()), rest[i].first) << i;
        EXPECT_EQ(line.color, rest[i].second) << line.text;
    }
    // The expected value starts with a space; it is the 215 reply's text after its code.
    EXPECT_EQ(engine->systemType(), " UNIX Type: L8");
    // Resume counts as supported here because both REST 1 and REST 0 were answered with 350.
    EXPECT_TRUE(engine->resumeSupported());
    EXPECT_TRUE(engine->connected);
    EXPECT_EQ(engine->currentPath(), "/");
    EXPECT_EQ(window.count<ev::LoginCompleted>(), 1);
    EXPECT_GE(window.count<ev::FolderChanged>(), 1);
    // The status bar followed each step.
    auto status = window.statusHistory();
    for (const char* s : {"Loading modules...", "Connecting...", "Connected, logging in...",
                          "Connected.", "Login completed."})
        EXPECT_NE(std::find(status.begin(), status.end(), s), status.end()) << s;

    // The password never reaches the trace or the pane.
    bool masked = false;
    // Every trace line is searched for the real password. Requiring one masked PASS line as well
    // keeps this check from passing on a trace that recorded nothing.
    for (const auto& t : Trace::instance().debugLines()) {
        EXPECT_EQ(t.find(server.password()), std::string::npos) << t;
        masked = masked || t.find("csockSendCommand: PASS <MASKED PASSWORD>") != std::string::npos;
    }
    EXPECT_TRUE(masked);
    EXPECT_EQ(hostInt("127.0.0.1", "SucessfulLogins"), 1);

    // Quitting says QUIT and posts the last message.
    engine->quitRequested = true;
    engine->join();
    EXPECT_EQ(window.countLine("QUIT"), 1);
    EXPECT_EQ(window.kinds().back(), RecordingWindowPort::kindOf<ev::EngineEnded>());
}

// The server answers USER with 230, so the empty password in the record never leads to a question
// or a PASS line.
TEST_F(EngineLogin, UserAnsweredWith230NeedsNoPassword) {
    PyFtpOptions o;
    o.userLogsIn = true;
    PyFtpServer server(o);
    useServer(server, "");
    ASSERT_TRUE(start()) << server.log();
    EXPECT_EQ(window.countLine("PASS *******"), 0);
    EXPECT_TRUE(window.questionsAsked().empty());
}

// Two runs against one server: the first answers the password question with OK, the second with
// its own engine and window ends in Cancel.
TEST_F(EngineLogin, PasswordPromptOkAndCancel) {
    PyFtpServer server;
    {
        useServer(server, "");
        // The answer is queued before start so it is ready when the engine asks. The question is
        // recorded as "password:" followed by the user name.
        window.queuePassword(true, server.password());
        ASSERT_TRUE(start()) << server.log();
        EXPECT_EQ(window.questionsAsked(), std::vector<std::string>{"password:test"});
        EXPECT_EQ(window.countLine("PASS *******"), 1);
        // The typed password is written back into the shared record.
        EXPECT_EQ(record.get().password, server.password()); // kept for the session
        engine->quitRequested = true;
        engine->join();
    }
    RecordingWindowPort cancelWindow;
    // useServer empties the record's password again, so the new engine asks too; cancelWindow has
    // no answer queued, and the run ends as "Login aborted."
    useServer(server, "");
    SessionEngine cancelled(cancelWindow, record);
    cancelled.start();
    // waitFor polls the condition until it holds or 30 seconds pass; `ended` turns true once the
    // engine has stopped.
    ASSERT_TRUE(cancelWindow.waitFor([&] { return cancelled.ended.load(); }, 30s));
    EXPECT_EQ(cancelWindow.countLine("Login aborted."), 1);
    EXPECT_EQ(cancelWindow.countLine("PASS *******"), 0);
    EXPECT_EQ(cancelWindow.lastStatus()[0], "Disconnected.");
    // The aborted login is counted in failedLogins, and the earlier successful one adds nothing to
    // it.
    EXPECT_EQ(hostInt("127.0.0.1", "failedLogins"), 1);
}

// With two login attempts there are two failures and one wait between them; the waits are one
// fewer than the attempts.
TEST_F(EngineLogin, WrongPasswordUsesTheLoginAttempts) {
    PyFtpServer server;
    setting("login_attempts", 2);
    useServer(server, "wrong");
    EXPECT_FALSE(start());
    EXPECT_EQ(window.countLine("Login failed."), 2);
    EXPECT_EQ(window.countLine("Waiting 1 seconds to try again..."), 1);
    EXPECT_EQ(hostInt("127.0.0.1", "failedLogins"), 2);
    EXPECT_EQ(window.lastStatus()[0], "Disconnected.");
    EXPECT_FALSE(engine->connected);
}

TEST_F(EngineLogin, ClosedPortUsesTheConnectionAttempts) {
    std::uint16_t closedPort;
    {
        // Port 0 lets the system choose a free port; closing the listener at the brace leaves that
        // port with nothing in this test listening on it.
        platform::net::TcpListener l;
        l.listen("127.0.0.1", 0);
        closedPort = l.port();
    }
    ThostInfo h;
    h.host = "127.0.0.1";
    h.port = closedPort;
    h.username = "x";
    record.set(h);
    EXPECT_FALSE(start());
    // Three is the default attempt count, as the "of 3" in the first test shows; three failures
    // with two waits, and each failure adds to failedLogins.
    EXPECT_EQ(window.countLine("Connection failed."), 3);
    EXPECT_EQ(window.countLine("Waiting 1 seconds to try again..."), 2);
    EXPECT_EQ(hostInt("127.0.0.1", "failedLogins"), 3);
    EXPECT_EQ(window.lastStatus()[0], "Disconnected.");
    // Nothing takes commands any more, and the window can tell.
    EXPECT_TRUE(engine->ended);
}

TEST_F(EngineLogin, ServerQuirks) {
    {
        PyFtpOptions o;
        o.multilineGreeting = true;
        PyFtpServer server(o);
        useServer(server);
        ASSERT_TRUE(start()) << server.log();
        // The greeting is one reply: every line in the pane, then the login goes on.
        EXPECT_EQ(window.countLine("220-Welcome to the test server."), 1);
        EXPECT_EQ(window.countLine("220 Ready."), 1);
        // Resetting inside the block stops the engine before its server is destroyed at the
        // closing brace.
        engine.reset();
    }
    {
        RecordingWindowPort w2;
        PyFtpOptions o;
        o.refuseRest = true;
        PyFtpServer server(o);
        useServer(server);
        SessionEngine e(w2, record);
        e.start();
        // The wait ends when the engine is no longer busy or has ended; expecting `ended` false
        // means the login finished despite the refused REST.
        ASSERT_TRUE(w2.waitFor([&] { return !e.busy() || e.ended; }, 60s));
        EXPECT_FALSE(e.ended);
        EXPECT_EQ(w2.countLine("Server does not support resume. Disabling feature."), 1);
        // After REST 1 is refused, REST 0 is never sent.
        EXPECT_EQ(w2.countLine("REST 0"), 0);
        EXPECT_FALSE(e.resumeSupported());
    }
}

TEST_F(EngineLogin, SilentAndEndlessServersEndInBoundedTime) {
    // One connection attempt keeps the whole run to a single try, so the 20-second bound measures
    // one timeout and not several.
    setting("connection_attempts", 1);
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless line" : "no greeting");
        RecordingWindowPort w;
        PyFtpOptions o;
        o.noGreeting = !endless;
        o.endlessLine = endless;
        PyFtpServer server(o);
        useServer(server);
        // Time is taken before the engine is built. The 40-second wait is longer than the
        // 20-second bound, so a slow engine fails the time check rather than the wait.
        auto t0 = std::chrono::steady_clock::now();
        SessionEngine e(w, record);
        e.start();
        ASSERT_TRUE(w.waitFor([&] { return e.ended.load(); }, 40s));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);
        EXPECT_FALSE(e.connected);
        EXPECT_EQ(w.lastStatus()[0], "Disconnected.");
    }
}

TEST_F(EngineLogin, DroppedControlConnectionResetsAndReconnects) {
    PyFtpOptions o;
    // Login, FEAT, OPTS UTF8, OPTS MLST, PWD, EPSV and MLSD take twelve; one keep-alive
    // answered.
    o.dropAfterCommands = 13;
    PyFtpServer server(o);
    useServer(server);
    std::vector<std::string> boxes;
    // Each error box text is recorded. The test then expects a second login, so the window's box
    // leads to the reconnect.
    window.onErrorBox = [&](const std::string& text) { boxes.push_back(text); };
    ASSERT_TRUE(start()) << server.log();
    // The checks right after run read its results, so run returns once the command has been
    // handled.
    run(cmd::KeepAlive{});
    EXPECT_EQ(window.countLine("NOOP: NOOP"), 1);
    run(cmd::KeepAlive{}); // the server closes instead of answering
    EXPECT_EQ(window.countLine("Connection reset by peer."), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection reset by peer. Press OK to reconnect."});
    // OK reconnected: a second login, the window's list emptied and its windows hidden.
    EXPECT_EQ(window.count<ev::LoginCompleted>(), 2);
    EXPECT_EQ(window.countLine("Login completed."), 2);
    EXPECT_GE(window.count<ev::ListChanged>(), 1);
    EXPECT_GE(window.count<ev::TransferWindow>(), 1);
    EXPECT_TRUE(engine->connected);
    bool traced = false;
    // The trace names the command that was running when the connection dropped.
    for (const auto& t : Trace::instance().debugLines())
        traced = traced ||
                 t.find("Connection reset by peer last command: KeepAlive") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST_F(EngineLogin, CommandSlot) {
    PyFtpServer server;
    useServer(server);
    ASSERT_TRUE(start()) << server.log();

    // Only the first word names the command, so the argument does not appear in the red error
    // line.
    run("XYZW with an argument");
    auto lines = window.paneLines();
    EXPECT_EQ(lines.back(), (Line{"Internal error: Unknown command: XYZW", PaneColor::Red}));

    // An interrupt word reaching an idle engine is taken as ABOR, which does nothing.
    const size_t before = window.paneLines().size();
    // An Abort word reaching an idle engine adds no pane line; the wait makes sure the word has
    // been used up before the count is compared.
    engine->command.interrupt(StopWord::Abort);
    ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 5s));
    EXPECT_EQ(window.paneLines().size(), before);

    // DISC logs out; RECO logs in again.
    run(cmd::Disconnect{});
    EXPECT_FALSE(engine->connected);
    EXPECT_EQ(window.countLine("QUIT"), 1);
    run(cmd::Reconnect{});
    EXPECT_TRUE(engine->connected);
    EXPECT_EQ(window.count<ev::LoginCompleted>(), 2);
}

TEST_F(EngineLogin, IdleEnginePlacesTheKeepAliveItself) {
    // An interval of 1 lets two NOOP lines appear well within the 10-second wait.
    setting("NoopInterval", 1);
    PyFtpServer server;
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    EXPECT_TRUE(window.waitFor([&] { return window.countLine("NOOP: NOOP") >= 2; }, 10s));
    // The engine's own command never overwrites the window's.
    for (int i = 0; i < 20; ++i)
        run("XYZW");
    // All 20 window commands get their error line, even with keep-alives being placed at the same
    // time.
    EXPECT_EQ(window.countLine("Internal error: Unknown command: XYZW"), 20);
}

// A keep-alive setting missing from the tree takes its default; the session stays logged in.
TEST_F(EngineLogin, AMissingKeepAliveSettingFallsBackToItsDefault) {
    // Each case lists the setting names removed from the registry and whether NOOP lines are
    // expected afterwards.
    const struct {
        std::vector<const char*> missing;
        bool keepAlivesFlow; // NoopInterval is 1 while it is there
    } cases[] = {
        {{"NoopStyle"}, true},
        {{"NoopInterval"}, false},
        {{"NoopStyle", "NoopInterval"}, false},
    };
    for (const auto& c : cases) {
        // The trace label is "both" for two names, otherwise the single missing name.
        SCOPED_TRACE(c.missing.size() == 2 ? "both" : c.missing[0]);
        // NoopInterval is written again for each case because an earlier case may have deleted it.
        setting("NoopInterval", 1);
        // The fixture's settings file is opened directly, so the values are deleted before start
        // reads them.
        platform::Registry reg(temp.file());
        for (const char* name : c.missing)
            reg.deleteValue(kRootKey, name);
        // Clearing the window makes the NOOP count below belong to this case only.
        window.clear();
        PyFtpServer server;
        useServer(server);
        ASSERT_TRUE(start()) << server.log();
        // Writing the file creates /sub, so the ChangeDir can succeed; a working folder change
        // shows the session runs on the defaults.
        writeFile(server.root().path() / "sub/x.txt", "x");
        run(cmd::ChangeDir{"/sub/"});
        EXPECT_TRUE(engine->connected);
        EXPECT_FALSE(engine->ended);
        EXPECT_EQ(engine->currentPath(), "/sub/");
        // The NOOP lines are awaited only while NoopInterval is 1, since the default interval is
        // not shown here.
        if (c.keepAlivesFlow) {
            EXPECT_TRUE(window.waitFor([&] { return window.countLine("NOOP: NOOP") >= 2; }, 10s));
        }
        engine->quitRequested = true;
        engine->join();
        // NoopStyle is written back after a case that may have removed it, so the next case starts
        // with only its own names missing.
        setting("NoopStyle", 0);
    }
}

TEST_F(EngineLogin, VsftpdPlainLogin) {
    testsupport::VsftpdServer server;
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    EXPECT_TRUE(engine->connected);
    // Only the trailing slash is checked because the starting folder depends on the vsftpd setup.
    EXPECT_EQ(engine->currentPath().back(), '/');
    EXPECT_EQ(window.countLine("Login completed."), 1);
}

// A server that takes one password, which the test changes. It keeps the PASS lines it got.
class PasswordServer {
public:
    // The PASS handler drops the five characters of "PASS ", records the rest and replies 230 only
    // on an exact match. It runs on the server's thread, so the lock guards both fields the test
    // reads and writes.
    explicit PasswordServer(std::string accepted) : accepted_(std::move(accepted)) {
        server.handle("PASS",
                      [this](testsupport::ScriptedFtpServer::Conn& c, const std::string& line) {
                          std::lock_guard guard(lock_);
                          sent_.push_back(line.substr(5));
                          c.control.writeLine(line.substr(5) == accepted_ ? "230 Logged in."
                                                                          : "530 Login incorrect.");
                      });
    }
    // Changes the password the next PASS must match, so a session can be refused after it has
    // logged in.
    void accept(std::string password) {
        std::lock_guard guard(lock_);
        accepted_ = std::move(password);
    }
    // Returns a copy taken under the lock, so the test never reads the vector while the handler
    // appends to it.
    std::vector<std::string> sent() const {
        std::lock_guard guard(lock_);
        return sent_;
    }
    // Public so the tests can read its port.
    testsupport::ScriptedFtpServer server;

private:
    // Mutable so that the const sent() can lock it.
    mutable std::mutex lock_;
    std::string accepted_;
    std::vector<std::string> sent_;
};

// A password the server refused is never sent again unasked: the next login (Reconnect or
// Connect, or a new engine after a failed first login) asks for it with the password question,
// and Cancel sends nothing.
TEST_F(EngineLogin, ARefusedPasswordIsAskedForBeforeTheNextLogin) {
    // With a single login attempt, one refused PASS fails the login at once.
    setting("login_attempts", 1);
    {
        SCOPED_TRACE("the first login refused");
        PasswordServer s("right");
        useScripted(s.server.port(), 1);
        record.update([](ThostInfo& h) { h.password = "wrong"; });
        EXPECT_FALSE(start());
        // The first login sends the record's password without asking.
        EXPECT_TRUE(window.questionsAsked().empty());
        // What the window's Reconnect does once the engine has ended: a new one, same record.
        window.queuePassword(true, "right");
        // A new engine on the same record asks, because that password was refused. The server then
        // sees "wrong" only once before "right".
        ASSERT_TRUE(start());
        EXPECT_EQ(window.questionsAsked(), std::vector<std::string>{"password:u"});
        EXPECT_EQ(s.sent(), (std::vector<std::string>{"wrong", "right"}));
        EXPECT_TRUE(engine->connected);
        engine->quitRequested = true;
        engine->join();
        engine.reset();
    }
    {
        SCOPED_TRACE("the password changed on the server");
        window.clear();
        PasswordServer s("p");
        useScripted(s.server.port(), 1);
        ASSERT_TRUE(start());
        // After a successful login with "p", the server now accepts only "new".
        s.accept("new");
        run(cmd::Disconnect{});
        // This Reconnect still sends the record's "p", which is refused.
        run(cmd::Reconnect{}); // the record's password, refused
        EXPECT_EQ(window.countLine("Reconnect failed."), 1);
        window.queuePassword(false);
        // A cancelled question sends no PASS, which is why sent() below holds only one more entry.
        run(cmd::Reconnect{}); // asked, and the user cancels: nothing is sent
        EXPECT_EQ(window.countLine("Login aborted."), 1);
        window.queuePassword(true, "new");
        run(cmd::Reconnect{}); // asked again
        EXPECT_TRUE(engine->connected);
        EXPECT_EQ(window.questionsAsked(), (std::vector<std::string>{"password:u", "password:u"}));
        // The passwords sent were "p" for the first login, "p" for the refused reconnect, and
        // "new".
        EXPECT_EQ(s.sent(), (std::vector<std::string>{"p", "p", "new"}));
        // Accepted: the next reconnect sends it without asking.
        run(cmd::Disconnect{});
        run(cmd::Reconnect{});
        // The question count stays at two: the accepted password is kept and sent without asking.
        EXPECT_EQ(window.questionsAsked().size(), 2u);
        EXPECT_EQ(s.sent().back(), "new");
    }
}

TEST(EngineColors, ReplyCodes) {
    // The rows pin down the cases that break the first-digit pattern: 202 red, 120 and 551
    // fuchsia, a continuation line starting with spaces and the empty line green, and "abc" or
    // "22", which hold no three-digit code, fuchsia.
    const std::pair<const char*, PaneColor> cases[] = {
        {"220 ready", PaneColor::Green},
        {"150 ok", PaneColor::Green},
        {"331 pw", PaneColor::Green},
        {"350 rest", PaneColor::Green},
        {"202 no", PaneColor::Red},
        {"421 bye", PaneColor::Red},
        {"502 no", PaneColor::Red},
        {"553 no", PaneColor::Red},
        {"551 other", PaneColor::Fuchsia},
        {"120 wait", PaneColor::Fuchsia},
        {"   text", PaneColor::Green},
        {"abc", PaneColor::Fuchsia},
        {"", PaneColor::Green},
        {"22", PaneColor::Fuchsia},
    };
    for (const auto& [line, color] : cases)
        EXPECT_EQ(Reporter::colorOf(line), color) << line;
}

} // namespace
