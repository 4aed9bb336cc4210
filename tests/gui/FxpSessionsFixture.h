/*
 * Each test gets two session windows on a private runtime folder and a temporary settings tree
 * whose connection timeout is set to 5. open and openAs log a window in: they swap its process
 * exit and every message box for recorders, make it listen under a numeric id, and pump events
 * until the login line shows and the engine is idle. drop hands a drag offered by the source
 * window to the target window. whileRunning adds polling timers that TearDown deletes before it
 * ends both windows.
 */
#pragma once
// Two session windows, each with its own engine and endpoint, on two real servers at two
// loopback addresses: the fixture of the server-to-server tests.
#include "core/dialogs/FxpProgressWindow.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/engine/SessionControl.h"
#include "core/engine/ops/WalkBudget.h"
#include "core/window/FxpSession.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionItemsDrag.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "fxp_fixtures.h"
#include "platform/ipc/SharedBlock.h"
#include "platform/net/SocketError.h"
#include "platform/net/TcpListener.h"
#include "qtplatform/ipc/SessionEndpoint.h"
#include "support/QtPump.h"
#include "support/ScriptedFtpServer.h"
#include "support/SessionWindowSupport.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

namespace fxptest {

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::ipc::SharedBlock;
using testsupport::pumpUntil;
using testsupport::readFile;
using testsupport::writeFile;

// One window under test, plus what its process exit and its message boxes would have done:
// exitCode is set by the window's exit hook instead of the test process ending.
struct Session {
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QStringList boxes;

    // paneHas matches a whole line of the message pane, while paneContains matches any substring;
    // pane() adds the recorded box texts so that a failed wait shows both.
    bool paneHas(const QString& line) const {
        return form->parts().messagePane->toPlainText().split('\n').contains(line);
    }
    bool paneContains(const QString& part) const {
        return form->parts().messagePane->toPlainText().contains(part);
    }
    QString pane() const {
        return form->parts().messagePane->toPlainText() + "\nBoxes: " + boxes.join("; ");
    }
};

class FxpSessions : public ::testing::Test {
protected:
    void SetUp() override { temp.seed({{"connection_timeout", 5}}); }
    // Timers go first, so no watch callback fires against a window that is being ended or
    // destroyed.
    void TearDown() override {
        for (QTimer* t : timers)
            delete t;
        // Both windows are always ended, whether or not the test opened them, with the exit code
        // each one recorded.
        for (Session* s : {&source, &target}) {
            testsupport::endSessionWindow(s->form.get(), s->exitCode);
            s->form.reset();
        }
    }
    // A real server is logged in to at its own home path.
    void open(Session& s, qint64 id, const testsupport::FtpServer& server) {
        // A TLS server's own certificate is trusted, as after "trust always" (the session
        // reads the trusted fingerprint from the host's key).
        if (!server.certificateSha256().empty())
            saveTrustedCertificate(server.host(), server.certificateSha256());
        openAs(s, id, testsupport::loginFor(server, server.homePath()));
    }
    // The scripted server takes a fixed login at the loopback address, starting in the root
    // folder.
    void open(Session& s, qint64 id, const testsupport::ScriptedFtpServer& server) {
        ThostInfo h;
        h.host = "127.0.0.1";
        h.port = server.port();
        h.username = "u";
        h.password = "p";
        h.initialDir = "/";
        openAs(s, id, h);
    }
    // exitCode is cleared so that a code left by an earlier window in the same Session does not
    // count for this one.
    void openAs(Session& s, qint64 id, ThostInfo h) {
        s.exitCode.reset();
        s.form = std::make_unique<SessionWindow>();
        s.form->setProcessExit([&s](int code) { s.exitCode = code; });
        ASSERT_TRUE(s.form->parts().fxpSession->listen(id));
        // A box would stop the test: what it would have said goes to the failure message.
        s.form->setMessageBoxes({[&s](QWidget*, const QString& t) {
                                     s.boxes << t;
                                     return false;
                                 },
                                 [&s](QWidget*, const QString& t) { s.boxes << t; },
                                 [&s](QWidget*, const QString& t) { s.boxes << t; },
                                 [&s](QWidget*, const QString& t) {
                                     s.boxes << t;
                                     return MessageBoxes::Answer::Cancel;
                                 }});
        h.savePasswords = true;
        h.passive = 1;
        s.form->beginSession(h, {});
        s.form->show();
        // Waiting for the engine to be idle after the login line means each test starts from a
        // quiet session.
        ASSERT_TRUE(pumpUntil([&] { return s.paneHas("Login completed."); }))
            << s.pane().toStdString();
        ASSERT_TRUE(pumpUntil([&] { return s.form->engine()->idle(); }));
    }
    // The user drags `items` (names in `folder`, or paths when `folder` is empty) out of the
    // source window and drops them on the target window.
    void drop(const std::vector<std::string>& items, const std::string& folder) {
        // Items are joined with '|', each prefixed by `folder`, and the list ends with '>': items
        // {"a", "b"} in "/x/" give "/x/a|/x/b>". The target receives the token from the source's
        // offer, with idA as the sender's id.
        std::string list;
        for (const auto& item : items)
            list += (list.empty() ? "" : "|") + folder + item;
        list += ">";
        const QByteArray token = source.form->parts().fxpSession->offerDrag(list);
        target.form->sessionItemsDropped(
            core::SessionItemsDrag{idA, QByteArray::fromStdString(list), token});
    }
    // A copy counts as ended only when both panes report it, both windows are enabled again, and
    // both engines are idle.
    bool bothEnded() const {
        return source.paneContains("Server to server mode completed") &&
               target.paneContains("Server to server mode completed") &&
               source.form->parts().fxpSession->windowEnabled() &&
               target.form->parts().fxpSession->windowEnabled() && source.form->engine()->idle() &&
               target.form->engine()->idle();
    }
    // Plays the user while the copy runs: `watch` looks at the windows every few ms.
    void whileRunning(std::function<void()> watch) {
        // The timer has no parent: `timers` owns it until TearDown deletes it. It fires every 5 ms
        // until then.
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, watch);
        t->start();
        timers.push_back(t);
    }
    // Both ids' shared blocks must have been removed once the sessions are done with them.
    void expectNoBlocksLeft(qint64 a, qint64 b) {
        EXPECT_FALSE(SharedBlock::exists(a));
        EXPECT_FALSE(SharedBlock::exists(b));
    }

    fxptest::PrivateRuntimeDir runtime;
    testsupport::TempRegistry temp;
    // Adding ten times the process id keeps the ids of test processes running side by side apart:
    // pid 1234 gives 4'100'012'340, and idB is one more.
    const qint64 idA = 4'100'000'000LL + ::getpid() * 10LL;
    const qint64 idB = idA + 1;
    Session source, target;
    std::vector<QTimer*> timers;
};

// The two binary files use different seeds, so their contents differ, and they sit at different
// depths so that folder recursion is exercised.
inline void makeTree(const fs::path& root) {
    writeFile(root / "top.bin", testsupport::randomBytes(300'000, 1));
    writeFile(root / "dir" / "a.txt", "alpha\n");
    writeFile(root / "dir" / "sub" / "deeper" / "b.bin", testsupport::randomBytes(70'000, 2));
    writeFile(root / "dir" / "sub" / "c.txt", "gamma\n");
}

// The assertion returns before reading a copy that is not there.
inline void expectSameFile(const fs::path& a, const fs::path& b) {
    ASSERT_TRUE(fs::exists(b)) << b;
    EXPECT_EQ(readFile(a), readFile(b)) << b;
}

} // namespace fxptest
