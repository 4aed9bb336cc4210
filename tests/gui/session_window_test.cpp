// The session window with a real engine against a real server on 127.0.0.1: start, login,
// close; a first login that fails for good; the password prompt; restoring a window that was
// opened maximized.
#include "core/dialogs/PasswordPrompt.h"
#include "core/engine/SessionControl.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

class SessionWindowRun : public ::testing::Test {
protected:
    // Runs before each test: retry_timeout and login_retry_delay at 1 and connection_timeout at 5
    // in the private registry.
    void SetUp() override {
        temp.seed({{"retry_timeout", 1}, {"login_retry_delay", 1}, {"connection_timeout", 5}});
    }
    // Connection data for a test server with the given password, starting at "/" and with
    // savePasswords set; the password is taken by value and moved in.
    ThostInfo infoFor(const testsupport::FtpServer& s, std::string password) {
        ThostInfo h;
        h.host = s.host();
        h.port = s.port();
        h.username = s.user();
        h.password = std::move(password);
        h.initialDir = "/";
        h.savePasswords = true;
        return h;
    }
    // One login attempt with the wrong password: the first login fails and the engine ends.
    void startWithWrongPassword(const testsupport::PyFtpServer& server) {
        // The temporary Registry writes login_attempts before the window exists and is gone at the
        // end of the statement.
        platform::Registry(temp.file()).writeInt(kRootKey, "login_attempts", 1);
        makeForm();
        form->beginSession(infoFor(server, "wrong"), {});
        form->show();
    }
    // The exit callback only records the code, so tests can wait for exitCode to get a value.
    void makeForm() {
        form = std::make_unique<SessionWindow>();
        form->setProcessExit([this](int code) { exitCode = code; });
    }
    // Whole-line match on the pane's plain text, not a substring search.
    bool paneHas(const QString& line) const {
        return form->parts().messagePane->toPlainText().split('\n').contains(line);
    }

    testsupport::TempRegistry temp;
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
};

TEST_F(SessionWindowRun, LogsInShowsTheConversationAndEndsWhenClosed) {
    testsupport::PyFtpServer server;
    makeForm();
    form->beginSession(infoFor(server, server.password()), {});
    form->show();
    EXPECT_FALSE(form->parts().addressBox->isEnabled()) << "the toolbar waits for the login";

    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed."); })) << server.log();
    EXPECT_EQ(form->parts().messagePane->document()->firstBlock().text(), "Tandrel 1.2");
    EXPECT_EQ(form->windowTitle().toStdString(),
              "Tandrel 1.2 - " + server.user() + "@127.0.0.1:" + std::to_string(server.port()));
    // The address box reaches "/", the initialDir infoFor set, before it is checked as enabled.
    ASSERT_TRUE(pumpUntil([&] { return form->parts().addressBox->currentText() == "/"; }));
    EXPECT_TRUE(form->parts().addressBox->isEnabled());
    EXPECT_TRUE(form->doCommand(cmd::KeepAlive{}));

    form->close();
    // Closing ends the session through the exit callback; up to 15 s is allowed, time for the QUIT
    // checked below.
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(paneHas("QUIT"));
    // The window's size is stored for the next session on this host.
    platform::Registry reg(temp.file());
    EXPECT_EQ(reg.readInt(hostKey("127.0.0.1"), "posWidth"), form->width());
    EXPECT_EQ(reg.readInt(hostKey("127.0.0.1"), "folderView"), -1);
}

// The user removed the settings while the session ran: closing it ends the process and writes
// nothing, so no new, empty tree appears.
TEST_F(SessionWindowRun, ClosingAfterTheSettingsTreeWasRemovedCreatesNoNewOne) {
    testsupport::PyFtpServer server;
    makeForm();
    form->beginSession(infoFor(server, server.password()), {});
    form->show();
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed."); })) << server.log();
    // Waiting for idle leaves the engine with nothing in progress when the settings vanish.
    ASSERT_TRUE(pumpUntil([&] { return form->engine()->idle(); }));

    // Deletes the settings file and its -wal and -shm companions; remove() on a path that does not
    // exist just returns false.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(temp.file() + suffix);
    // A changed size gives the close something it would otherwise store.
    form->resize(700, 500); // a geometry that would be worth saving
    form->close();
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(paneHas("QUIT")) << "the server still gets its goodbye";
    EXPECT_FALSE(std::filesystem::exists(temp.file()));
    // Not only the file: the whole registry folder must still be empty.
    EXPECT_TRUE(std::filesystem::is_empty(temp.dir())) << "nothing else was left behind either";
}

TEST_F(SessionWindowRun, AFailedFirstLoginLeavesReconnectAndClosingEndsAtOnce) {
    testsupport::PyFtpServer server;
    startWithWrongPassword(server);

    // engine() is checked for null before ended() is called on it.
    ASSERT_TRUE(pumpUntil([&] { return form->engine() && form->engine()->ended(); }))
        << server.log();
    EXPECT_TRUE(paneHas("Login failed.")) << form->parts().messagePane->toPlainText().toStdString();
    const auto start = std::chrono::steady_clock::now();
    // Reload on an ended engine must fail and return within 1 s rather than wait.
    EXPECT_FALSE(form->doCommand(cmd::Reload{}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // Reconnect with the right password now in the record.
    form->hostRecord().update([&](ThostInfo& h) { h.password = server.password(); });
    form->parts().actions.reconnect->trigger();
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed."); })) << server.log();
    EXPECT_FALSE(form->engine()->ended());

    // Quitting the engine instead of closing the window still reaches the exit callback.
    form->engine()->quit();
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
}

// The server refused the password: Reconnect asks for it with the password window instead of
// sending the same one again.
TEST_F(SessionWindowRun, ReconnectAfterARefusedPasswordAsksForIt) {
    testsupport::PyFtpServer server;
    startWithWrongPassword(server);
    ASSERT_TRUE(pumpUntil([&] { return form->engine() && form->engine()->ended(); }))
        << server.log();
    // The prompt belongs to the window's parts; it stays hidden until Reconnect.
    PasswordPrompt* prompt = form->parts().passwordWind;
    EXPECT_FALSE(prompt->isVisible());

    form->parts().actions.reconnect->trigger();
    ASSERT_TRUE(pumpUntil([&] { return prompt->isVisible(); }))
        << form->parts().messagePane->toPlainText().toStdString();
    EXPECT_EQ(prompt->windowTitle().toStdString(), "Password for '" + server.user() + "'");
    // Exactly one masked PASS line: the refused first login's, none from the reconnect before the
    // prompt is answered.
    EXPECT_EQ(form->parts().messagePane->toPlainText().split('\n').count("PASS *******"), 1)
        << "nothing sent before the answer";
    prompt->passwordEdit()->setText(QString::fromStdString(server.password()));
    prompt->okButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed."); })) << server.log();
    // The typed password ends up in the host record.
    EXPECT_EQ(form->hostRecord().get().password, server.password());

    form->engine()->quit();
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
}

TEST_F(SessionWindowRun, ClosingWhileTheEngineHasEndedEndsWithoutWaitingForIt) {
    testsupport::PyFtpServer server;
    startWithWrongPassword(server);
    ASSERT_TRUE(pumpUntil([&] { return form->engine() && form->engine()->ended(); }));
    const auto start = std::chrono::steady_clock::now();
    form->close();
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 5s));
    // A 2 s bound, well under the 5 s the pump allows.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(SessionWindowRun, AMissingPasswordIsAskedForAndUsed) {
    testsupport::PyFtpServer server;
    makeForm();
    // An empty password in the connection data makes the window open the prompt for this user.
    form->beginSession(infoFor(server, ""), {});
    form->show();
    PasswordPrompt* prompt = form->parts().passwordWind;
    ASSERT_TRUE(pumpUntil([&] { return prompt->isVisible(); })) << server.log();
    EXPECT_EQ(prompt->windowTitle().toStdString(), "Password for '" + server.user() + "'");
    prompt->passwordEdit()->setText(QString::fromStdString(server.password()));
    prompt->okButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Login completed."); })) << server.log();
    EXPECT_FALSE(prompt->isVisible());
}

TEST_F(SessionWindowRun, ADelayedCommandRunsTheGivenNumberOfTimes) {
    {
        // Stay-alive entry 1: command c1 is NOOP and w1 is 2; the braces close the Registry before
        // the window opens.
        platform::Registry reg(temp.file());
        reg.writeString(kStayAliveKey, "c1", "NOOP");
        reg.writeInt(kStayAliveKey, "w1", 2);
    }
    testsupport::PyFtpServer server;
    makeForm();
    form->beginSession(infoFor(server, server.password()), {});
    // The window is never shown here; an enabled address box marks the finished login.
    ASSERT_TRUE(pumpUntil([&] { return form->parts().addressBox->isEnabled(); })) << server.log();
    // Counts pane lines that are exactly "NOOP: NOOP", one per keep-alive the pane shows.
    auto noops = [&] {
        return form->parts().messagePane->toPlainText().split('\n').count("NOOP: NOOP");
    };
    // The last argument, 3, is the count checked below.
    form->execDelayedCommand(cmd::KeepAlive{}, 100, 3);
    EXPECT_TRUE(pumpUntil([&] { return noops() == 3; }, 10s));
    // The predicate is never true, so pumpUntil runs for the full 500 ms; its result is ignored.
    pumpUntil([] { return false; }, 500ms); // a fourth would come within this
    EXPECT_EQ(noops(), 3);
}

TEST_F(SessionWindowRun, ClosingDuringAStartThatHangsEndsWhenTheEngineGivesUp) {
    testsupport::PyFtpOptions silent;
    silent.noGreeting = true;
    // The server sends no greeting, so the start hangs waiting for one.
    testsupport::PyFtpServer server(silent);
    makeForm();
    form->beginSession(infoFor(server, server.password()), {});
    form->show();
    // The first of 3 attempts has started before the close.
    ASSERT_TRUE(pumpUntil([&] { return paneHas("Connection attempt 1 of 3 to 127.0.0.1..."); }));
    const auto start = std::chrono::steady_clock::now();
    form->close();
    ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 15s));
    // Well before the forced exit would have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    // The engine gave up and ended; the window did not just leave it running.
    EXPECT_TRUE(form->engine()->ended());
}

TEST_F(SessionWindowRun, RestoringAWindowOpenedMaximizedGivesTheDefaultSize) {
    // posTop of -1 is stored alone first; the loop below writes -1 for every other field, posLeft
    // included.
    platform::Registry(temp.file()).writeInt(hostKey("max.example.org"), "posTop", -1);
    for (const char* name : {"passive", "failedLogins", "SucessfulLogins", "topSpeed", "posHeight",
                             "posWidth", "posLeft", "folderView", "alwaysTYPEI"})
        platform::Registry(temp.file()).writeInt(hostKey("max.example.org"), name, -1);
    makeForm();
    ThostInfo h;
    h.host = "max.example.org";
    h.username = "joe";
    form->beginSession(h, {}); // the engine starts on the start timer, which never runs here
    form->show();
    // windowState is a set of flags, so the maximized bit is tested alone.
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    form->setWindowState(Qt::WindowNoState);
    // Leaving the maximized state must give 652 by 492, not the -1 sizes stored.
    EXPECT_EQ(form->size(), QSize(652, 492));
}

// What a closed session stored comes back in the next one on that host.
TEST_F(SessionWindowRun, TheStoredPlaceSizeAndTreeWidthComeBack) {
    // A full record for back.example.org, with place, size and a folder tree 210 wide.
    const std::pair<const char*, int> stored[] = {
        {"passive", 1},      {"failedLogins", 0}, {"SucessfulLogins", 3}, {"topSpeed", 0},
        {"posHeight", 430},  {"posWidth", 760},   {"posTop", 40},         {"posLeft", 50},
        {"folderView", 210}, {"alwaysTYPEI", 0},
    };
    // A fresh Registry is opened for each write and closed at the end of that statement.
    for (const auto& [name, value] : stored)
        platform::Registry(temp.file()).writeInt(hostKey("back.example.org"), name, value);
    makeForm();
    ThostInfo h;
    h.host = "back.example.org";
    h.username = "joe";
    form->beginSession(h, {}); // the engine starts on the start timer, which never runs here
    form->show();
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    // posWidth and posHeight come back as the window's size, 760 by 430.
    EXPECT_EQ(form->size(), QSize(760, 430));
    EXPECT_TRUE(form->parts().folderTree->isVisible());
    EXPECT_EQ(form->hostRecord().get().folderView, 210);
}

// A place stored on a screen that is gone (or larger than today's) opens wholly on this one.
TEST_F(SessionWindowRun, AStoredPlaceOffTheScreenOpensWhollyOnIt) {
    // availableGeometry leaves out what the desktop reserves, such as panels and task bars.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        int left, top, width, height;
    } cases[] = {
        {"right of the screen", area.right() + 900, area.top() + 10, 400, 300},
        {"above and left", area.left() - 2000, area.top() - 900, 400, 300},
        {"bigger than the screen", area.left(), area.top(), area.width() * 2, area.height() * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroying the previous case's window first keeps its stored place from overwriting the
        // values written next.
        form.reset(); // a window that closes stores its own place
        const std::string key = hostKey("moved.example.org");
        for (const auto& [name, value] : {std::pair<const char*, int>{"posLeft", c.left},
                                          {"posTop", c.top},
                                          {"posWidth", c.width},
                                          {"posHeight", c.height}})
            platform::Registry(temp.file()).writeInt(key, name, value);
        makeForm();
        ThostInfo h;
        h.host = "moved.example.org";
        h.username = "joe";
        form->beginSession(h, {}); // the engine starts on the start timer, which never runs here
        // Shown before the size is read; for the twice-size case on a 1920 by 1040 area the
        // expected size is min() of each, 1920 by 1040, raised to minimumSize where that is
        // larger.
        form->show();
        // Shrunk to the screen, though never below what its controls need.
        EXPECT_EQ(form->size(),
                  QSize(std::min(c.width, area.width()), std::min(c.height, area.height()))
                      .expandedTo(form->minimumSize()));
        // The frame's thickness is known only once the window is shown: the title bar is
        // always on the screen, the far edges may be off by no more than the frame.
        const QRect frame = form->frameGeometry();
        const QMargins m = form->windowHandle()->frameMargins();
        EXPECT_TRUE(area.contains(frame.topLeft()));
        // The area grows right and down by the full frame thickness: with margins of 1, 30, 1 and
        // 1 it is 2 wider and 31 taller, and the frame must fit inside that.
        EXPECT_TRUE(area.adjusted(0, 0, m.left() + m.right(), m.top() + m.bottom()).contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

// One prompt answers three questions in turn: OK, Cancel and the close box.
TEST(PasswordPrompt, AnswersOnceWithTheTypedTextOrCancel) {
    struct Row {
        const char* how;
        bool ok;
    };
    PasswordPrompt prompt;
    for (const Row& row : {Row{"ok", true}, Row{"cancel", false}, Row{"close box", false}}) {
        // A fresh slot for each row, so an answer left from the previous row cannot count.
        auto slot = std::make_shared<AnswerSlot<PasswordAnswer>>();
        prompt.ask("joe", slot);
        EXPECT_EQ(prompt.windowTitle(), "Password for 'joe'");
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_EQ(prompt.passwordEdit()->echoMode(), QLineEdit::Password);
        prompt.passwordEdit()->setText("s3cret");
        // row.how is a char pointer, so it is compared through std::string to compare text rather
        // than addresses.
        if (std::string(row.how) == "ok")
            prompt.okButton()->click();
        else if (std::string(row.how) == "cancel")
            prompt.cancelButton()->click();
        else
            prompt.close();
        // The slot is answered right after the click or close, without pumping events.
        ASSERT_TRUE(slot->answered()) << row.how;
        EXPECT_FALSE(prompt.isVisible()) << row.how;
        const std::optional<PasswordAnswer> a = slot->wait();
        ASSERT_TRUE(a.has_value()) << row.how;
        EXPECT_EQ(a->ok, row.ok) << row.how;
        // Cancel and the close box give an empty password even though text was typed.
        EXPECT_EQ(a->password, row.ok ? "s3cret" : "") << row.how;
    }
}

TEST(PasswordPrompt, ANewQuestionCancelsOneStillOpen) {
    PasswordPrompt prompt;
    auto first = std::make_shared<AnswerSlot<PasswordAnswer>>();
    auto second = std::make_shared<AnswerSlot<PasswordAnswer>>();
    // Asking again while the first question is open answers it at once with ok false.
    prompt.ask("joe", first);
    prompt.ask("ann", second);
    ASSERT_TRUE(first->answered());
    // value() throws if the slot held no answer, failing the test instead of reading an empty
    // optional.
    EXPECT_FALSE(first->wait().value().ok);
    EXPECT_FALSE(second->answered());
    EXPECT_EQ(prompt.windowTitle(), "Password for 'ann'");
}

} // namespace
