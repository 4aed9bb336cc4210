// Server-to-server copies between two session windows, each with its own engine and endpoint,
// on two real servers at two loopback addresses (so the source server sees the target's
// address as foreign, as it would across the network).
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

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::ipc::SharedBlock;
using testsupport::pumpUntil;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct Session {
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QStringList boxes;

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
    void TearDown() override {
        for (QTimer* t : timers)
            delete t;
        for (Session* s : {&source, &target}) {
            testsupport::endSessionWindow(s->form.get(), s->exitCode);
            s->form.reset();
        }
    }
    void open(Session& s, qint64 id, const testsupport::FtpServer& server) {
        // A TLS server's own certificate is trusted, as after "trust always" (the session
        // reads the trusted fingerprint from the host's key).
        if (!server.certificateSha256().empty())
            saveTrustedCertificate(server.host(), server.certificateSha256());
        openAs(s, id, testsupport::loginFor(server, server.homePath()));
    }
    void open(Session& s, qint64 id, const testsupport::ScriptedFtpServer& server) {
        ThostInfo h;
        h.host = "127.0.0.1";
        h.port = server.port();
        h.username = "u";
        h.password = "p";
        h.initialDir = "/";
        openAs(s, id, h);
    }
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
        ASSERT_TRUE(pumpUntil([&] { return s.paneHas("Login completed."); }))
            << s.pane().toStdString();
        ASSERT_TRUE(pumpUntil([&] { return s.form->engine()->idle(); }));
    }
    // The user drags `items` (names in `folder`, or paths when `folder` is empty) out of the
    // source window and drops them on the target window.
    void drop(const std::vector<std::string>& items, const std::string& folder) {
        std::string list;
        for (const auto& item : items)
            list += (list.empty() ? "" : "|") + folder + item;
        list += ">";
        const QByteArray token = source.form->parts().fxpSession->offerDrag(list);
        target.form->sessionItemsDropped(
            core::SessionItemsDrag{idA, QByteArray::fromStdString(list), token});
    }
    bool bothEnded() const {
        return source.paneContains("Server to server mode completed") &&
               target.paneContains("Server to server mode completed") &&
               source.form->parts().fxpSession->windowEnabled() &&
               target.form->parts().fxpSession->windowEnabled() && source.form->engine()->idle() &&
               target.form->engine()->idle();
    }
    // Plays the user while the copy runs: `watch` looks at the windows every few ms.
    void whileRunning(std::function<void()> watch) {
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, watch);
        t->start();
        timers.push_back(t);
    }
    void expectNoBlocksLeft(qint64 a, qint64 b) {
        EXPECT_FALSE(SharedBlock::exists(a));
        EXPECT_FALSE(SharedBlock::exists(b));
    }

    fxptest::PrivateRuntimeDir runtime;
    testsupport::TempRegistry temp;
    const qint64 idA = 4'100'000'000LL + ::getpid() * 10LL;
    const qint64 idB = idA + 1;
    Session source, target;
    std::vector<QTimer*> timers;
};

void makeTree(const fs::path& root) {
    writeFile(root / "top.bin", testsupport::randomBytes(300'000, 1));
    writeFile(root / "dir" / "a.txt", "alpha\n");
    writeFile(root / "dir" / "sub" / "deeper" / "b.bin", testsupport::randomBytes(70'000, 2));
    writeFile(root / "dir" / "sub" / "c.txt", "gamma\n");
}

void expectSameFile(const fs::path& a, const fs::path& b) {
    ASSERT_TRUE(fs::exists(b)) << b;
    EXPECT_EQ(readFile(a), readFile(b)) << b;
}

// Both kinds of server on either side: the nested tree arrives whole and byte for byte, the
// folders made on the target first, and both windows say how it went.
TEST_F(FxpSessions, ANestedTreeIsCopiedServerToServerByteForByte) {
    for (bool vsftpdSends : {true, false}) {
        SCOPED_TRACE(vsftpdSends ? "vsftpd to pyftpdlib" : "pyftpdlib to vsftpd");
        std::unique_ptr<testsupport::FtpServer> from, to;
        if (vsftpdSends) {
            from = std::make_unique<testsupport::VsftpdServer>(
                testsupport::VsftpdOptions{.portPromiscuous = true});
            to = std::make_unique<testsupport::PyFtpServer>(
                testsupport::PyFtpOptions{.host = "127.0.0.2"});
        } else {
            from = std::make_unique<testsupport::PyFtpServer>(
                testsupport::PyFtpOptions{.permitForeignAddresses = true});
            to = std::make_unique<testsupport::VsftpdServer>(
                testsupport::VsftpdOptions{.host = "127.0.0.2"});
        }
        makeTree(from->root().path());
        open(source, idA, *from);
        open(target, idB, *to);
        drop({"top.bin", "dir"}, from->homePath() + (vsftpdSends ? "/" : ""));
        ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
            << source.pane().toStdString() << "\n----\n"
            << target.pane().toStdString();

        for (const char* f : {"top.bin", "dir/a.txt", "dir/sub/deeper/b.bin", "dir/sub/c.txt"})
            expectSameFile(from->root().path() / f, to->root().path() / f);
        for (const QString& line :
             {QString("Server to server transfer initiated! Entering Master-mode..."),
              QString("Slave connection established."),
              QString("Server to server mode completed successfully.")})
            EXPECT_TRUE(source.paneHas(line))
                << line.toStdString() << source.pane().toStdString() << "\n----\n"
                << target.pane().toStdString();
        EXPECT_TRUE(target.paneHas("Server to server transfer initiated! Entering slave-mode..."));
        EXPECT_TRUE(target.paneHas("Server to server mode completed successfully."));
        EXPECT_FALSE(source.form->parts().fxpSession->transferWind()->isVisible());
        expectNoBlocksLeft(idA, idB);
        TearDown();
        timers.clear();
    }
}

// Files already on the target: the source's user is asked; Resume appends the missing part,
// No keeps the target's file.
TEST_F(FxpSessions, TheOverwriteQuestionDecidesForFilesOnTheTarget) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    const std::string whole = testsupport::randomBytes(200'000, 3);
    writeFile(from.root().path() / "part.bin", whole);
    writeFile(from.root().path() / "keep.txt", "new text\n");
    writeFile(from.root().path() / "fresh.txt", "fresh\n");
    writeFile(to.root().path() / "part.bin", whole.substr(0, 50'000));
    // Larger than the source's: nothing to resume, the answer is No.
    writeFile(to.root().path() / "keep.txt", "the old text stays\n");
    open(source, idA, from);
    open(target, idB, to);

    std::vector<std::string> asked;
    whileRunning([&] {
        ReplaceQuestion* w = source.form->parts().transferWindows->overWriteWind();
        if (!w->isVisible() || !w->questionOpen())
            return;
        asked.push_back("asked");
        if (w->resumeButton()->isEnabled())
            w->resumeButton()->click();
        else
            w->noButton()->click();
    });
    drop({"part.bin", "keep.txt", "fresh.txt"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(source.paneHas("Server to server mode completed successfully."));
    EXPECT_EQ(readFile(to.root().path() / "part.bin"), whole);
    EXPECT_EQ(readFile(to.root().path() / "keep.txt"), "the old text stays\n");
    EXPECT_EQ(readFile(to.root().path() / "fresh.txt"), "fresh\n");
    EXPECT_TRUE(source.paneContains("REST 50000"));
    EXPECT_TRUE(target.paneContains("APPE part.bin"));
    expectNoBlocksLeft(idA, idB);
}

// vsftpd as it comes refuses a PORT to another host: the user learns why in both windows, both
// end the copy as failed at once, the target keeps no empty file, and both sessions go on
// working without a reset that never happened.
TEST_F(FxpSessions, ASourceThatRefusesAForeignPortSaysSoAndBothSessionsGoOn) {
    testsupport::VsftpdServer from;
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    writeFile(from.root().path() / "x.txt", "x\n");
    open(source, idA, from);
    open(target, idB, to);
    const auto begin = std::chrono::steady_clock::now();
    drop({"x.txt"}, from.homePath() + "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 30s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 15s);
    EXPECT_TRUE(source.paneContains("Illegal PORT command")) << source.pane().toStdString();
    EXPECT_TRUE(source.paneContains("must allow data connections to foreign addresses"));
    EXPECT_TRUE(source.paneHas("Transfer aborted."));
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(target.paneContains("The source server refused to send x.txt to this server's "
                                    "address (500 Illegal PORT command.)"))
        << target.pane().toStdString();
    EXPECT_FALSE(fs::exists(to.root().path() / "x.txt"));
    EXPECT_TRUE(target.paneHas("Removed /x.txt: the copy did not finish."))
        << target.pane().toStdString();
    expectNoBlocksLeft(idA, idB);

    // The target's next listings and a while of keep-alive find its connection in step.
    writeFile(to.root().path() / "later2.txt", "l\n");
    ASSERT_TRUE(target.form->doCommand(cmd::Reload{}));
    EXPECT_NE(target.form->engine()->listing()->getDirListID("later2.txt"), -1);
    pumpUntil([] { return false; }, 3s);
    EXPECT_FALSE(target.paneContains("Connection reset by peer.")) << target.pane().toStdString();
    EXPECT_TRUE(target.boxes.isEmpty()) << target.pane().toStdString();
    EXPECT_TRUE(target.form->engine()->connected());

    // Both sessions still answer.
    writeFile(from.root().path() / "later.txt", "l\n");
    ASSERT_TRUE(source.form->doCommand(cmd::Reload{}));
    EXPECT_NE(source.form->engine()->listing()->getDirListID("later.txt"), -1);
}

// Both sessions under TLS with data protection, and the target offers neither SSCN nor CPSV:
// no server could be the TLS client of the copy's data connection, so the copy is refused in
// the target's window, ends as failed in both, and nothing crosses in clear text.
TEST_F(FxpSessions, TwoEncryptedSessionsWithoutSscnOrCpsvRefuseTheCopyAndSayWhy) {
    testsupport::VsftpdServer from({.portPromiscuous = true, .tls = true});
    testsupport::PyFtpServer to({.host = "127.0.0.2", .tls = true});
    writeFile(from.root().path() / "x.txt", "x\n");
    open(source, idA, from);
    open(target, idB, to);
    ASSERT_TRUE(source.form->engine()->tlsDescription().size() > 0);
    ASSERT_TRUE(target.form->engine()->tlsDescription().size() > 0);
    drop({"x.txt"}, from.homePath() + "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 30s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(target.paneContains("The copy cannot be encrypted: this server offers neither "
                                    "SSCN nor CPSV"))
        << target.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_FALSE(fs::exists(to.root().path() / "x.txt"));
    expectNoBlocksLeft(idA, idB);
}

// A target server that refuses the file: the source may have sent nothing or everything, but
// neither window calls the copy a success, and the master does not wait for its server.
TEST_F(FxpSessions, ATargetThatRefusesTheFileEndsTheCopyAsFailedThere) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    testsupport::PyFtpServer to({.refuse = {"STOR"}, .host = "127.0.0.2"});
    writeFile(from.root().path() / "x.txt", "x\n");
    open(source, idA, from);
    open(target, idB, to);
    drop({"x.txt"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(target.paneContains("The target server did not store x.txt: 500"))
        << target.pane().toStdString();
    EXPECT_FALSE(target.paneHas("Transfer complete!"));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."))
        << source.pane().toStdString();
    EXPECT_FALSE(fs::exists(to.root().path() / "x.txt"));
    expectNoBlocksLeft(idA, idB);
}

// Cancel in the progress window stops the file with ABOR on the source's connection; both
// windows end the copy as failed and the slave stops waiting for its server.
TEST_F(FxpSessions, CancelDuringAFileEndsTheCopyAsFailedInBothWindows) {
    testsupport::PyFtpServer from({.slowDataBytesPerSec = 100'000, .permitForeignAddresses = true});
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    writeFile(from.root().path() / "big.bin", testsupport::randomBytes(3'000'000, 5));
    open(source, idA, from);
    open(target, idB, to);
    drop({"big.bin"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return source.paneHas("Transfer in progress..."); }, 30s))
        << source.pane().toStdString();
    FxpProgressWindow* wind = source.form->parts().fxpSession->transferWind();
    ASSERT_TRUE(wind->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return wind->fileLabel()->text() == "big.bin"; }, 5s));
    EXPECT_EQ(wind->toLabel()->text(), "127.0.0.2");
    ASSERT_TRUE(wind->cancelButton()->isEnabled());
    wind->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 15s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(source.paneHas("ABOR"));
    EXPECT_TRUE(source.paneHas("Transfer aborted."));
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_FALSE(wind->isVisible());
    expectNoBlocksLeft(idA, idB);
}

// The master is another process and dies in the middle of a file: the slave stops waiting at
// once, ends the copy as failed, removes what the dead partner left in shared memory, and
// stays usable.
TEST_F(FxpSessions, AMasterKilledMidTransferEndsTheCopyAsFailedOnTheSlave) {
    testsupport::PyFtpServer from({.slowDataBytesPerSec = 100'000, .permitForeignAddresses = true});
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    writeFile(from.root().path() / "big.bin", testsupport::randomBytes(3'000'000, 4));
    // The source is a window of another process, which has offered a drag of big.bin.
    QProcess master;
    master.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    master.start(FXP_PEER, {QString::fromStdString(from.host()), QString::number(from.port()),
                            QString::fromStdString(from.user()),
                            QString::fromStdString(from.password()), "/big.bin>"});
    ASSERT_TRUE(master.waitForStarted(10000));
    ASSERT_TRUE(pumpUntil([&] { return master.canReadLine(); }, 30s)) << from.log();
    const QByteArray token = master.readLine().trimmed();
    const qint64 pid = master.processId();
    ASSERT_GT(pid, 0);
    open(target, idB, to);
    target.form->sessionItemsDropped(core::SessionItemsDrag{pid, "/big.bin>", token});
    ASSERT_TRUE(pumpUntil([&] { return target.paneHas("Transfer in progress..."); }, 30s))
        << target.pane().toStdString();
    EXPECT_TRUE(target.paneHas("Server to server transfer initiated! Entering slave-mode..."));
    ASSERT_TRUE(SharedBlock::exists(pid));
    master.kill();
    master.waitForFinished(5000);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil(
        [&] {
            return target.paneHas("Server to server mode completed unsuccessfully.") &&
                   target.form->parts().fxpSession->windowEnabled() &&
                   target.form->engine()->idle();
        },
        15s))
        << target.pane().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 6s);
    EXPECT_TRUE(
        target.paneHas("The other session of the server to server transfer has gone away."));
    expectNoBlocksLeft(pid, idB);
    ASSERT_TRUE(target.form->doCommand(cmd::Reload{}));
    EXPECT_TRUE(target.form->engine()->connected());
}

// Listeners on another loopback address that nobody should ever reach: where a hostile server
// tries to send the user's file.
class Victims {
public:
    explicit Victims(std::string host) : host_(std::move(host)) {}
    std::uint16_t open(std::uint16_t port = 0) {
        std::lock_guard guard(lock_);
        listeners_.push_back(std::make_unique<platform::net::TcpListener>(host_, port));
        return listeners_.back()->port();
    }
    // How many connections reached them.
    int reached() {
        std::lock_guard guard(lock_);
        int n = 0;
        for (auto& l : listeners_) {
            try {
                auto c = l->accept(0);
                ++n;
            } catch (const platform::net::SocketError&) {
            }
        }
        return n;
    }

private:
    std::string host_;
    std::mutex lock_;
    std::vector<std::unique_ptr<platform::net::TcpListener>> listeners_;
};

// A target server whose PASV names another host: its session passes no address on, so the
// source server is never told to send the file there; both windows say why and end the copy.
TEST_F(FxpSessions, ATargetsDataAddressOnAnotherHostIsRefused) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    writeFile(from.root().path() / "x.txt", "the user's file\n");
    testsupport::ScriptedFtpServer to;
    to.data("LIST", "");
    to.reply("ABOR", "225 No transfer.");
    Victims victims("127.0.0.3");
    to.advertise("127.0.0.3", [&](std::uint16_t port) { victims.open(port); });
    open(source, idA, from);
    open(target, idB, to);
    drop({"x.txt"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 30s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(target.paneContains("The target server named 127.0.0.3 for the copy's data, not "
                                    "its own address 127.0.0.1."))
        << target.pane().toStdString();
    EXPECT_TRUE(source.paneHas("The target server gave no address to send to."));
    EXPECT_FALSE(source.paneContains("PORT 127,0,0,3")) << source.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_EQ(victims.reached(), 0);
    expectNoBlocksLeft(idA, idB);
}

// A partner session that says it is ready but never wrote its address: the block still holds
// the file's path, and a file named like an address must not be taken for one.
TEST_F(FxpSessions, AFileNamedLikeAnAddressIsNotTakenForTheTargetsAddress) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    Victims victims("127.0.0.3");
    const std::uint16_t port = victims.open();
    const std::string name =
        "127,0,0,3," + std::to_string(port / 256) + "," + std::to_string(port % 256);
    writeFile(from.root().path() / name, "the user's file\n");
    open(source, idA, from);
    // The partner: an endpoint that plays the target's part without writing anything.
    SessionEndpoint partner(idB);
    ASSERT_TRUE(partner.listen());
    bool failed = false;
    QObject::connect(&partner, &SessionEndpoint::received, &partner, [&](const PeerMessage& m) {
        if (m.n == MsgFxpInitHost)
            partner.post(m.sender, PeerMessage{MsgFxpInitSlave, 1});
        if (m.n == MsgFxpPreparePasv)
            partner.post(m.sender, PeerMessage{MsgFxpPrepareComplete, 0});
        if (m.n == MsgFxpCompleted)
            failed = m.wParam == 1;
    });
    const std::string list = "/" + name + ">";
    const QByteArray token = source.form->parts().fxpSession->offerDrag(list);
    partner.post(idA, PeerMessage{MsgFxpItemsDropped, 0, 0, 0,
                                  token + '\n' + QByteArray::fromStdString(list)});
    ASSERT_TRUE(pumpUntil(
        [&] {
            return source.paneContains("Server to server mode completed") &&
                   source.form->engine()->idle();
        },
        30s))
        << source.pane().toStdString();
    EXPECT_TRUE(source.paneHas("The target server gave no address to send to."));
    EXPECT_TRUE(source.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_FALSE(source.paneContains("PORT 127,0,0,3")) << source.pane().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return failed; }, 5s));
    EXPECT_EQ(victims.reached(), 0);
}

// Only a drag of this window starts a copy: a message without its token, with a token of
// another drag, or with a token used once already is refused; the drag's own token works.
TEST_F(FxpSessions, OnlyTheTokenOfAnOwnDragStartsACopy) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    writeFile(from.root().path() / "x.txt", "x\n");
    open(source, idA, from);
    SessionEndpoint other(idB);
    ASSERT_TRUE(other.listen());
    int initHosts = 0;
    QObject::connect(&other, &SessionEndpoint::received, &other, [&](const PeerMessage& m) {
        if (m.n == MsgFxpInitHost) {
            ++initHosts;
            // Declined: no copy runs.
            other.post(m.sender, PeerMessage{MsgFxpCompleted, 1});
        }
    });
    const QByteArray list = "/x.txt>";
    const QByteArray forAnother = source.form->parts().fxpSession->offerDrag("/other.txt>");
    const QByteArray good = source.form->parts().fxpSession->offerDrag(list.toStdString());
    struct Case {
        const char* what;
        QByteArray data;
        int copies;
    };
    const Case cases[] = {
        {"the drag list alone", list, 0},
        {"no token", '\n' + list, 0},
        {"a made-up token", "0123456789abcdef0123456789abcdef\n" + list, 0},
        {"another drag's token", forAnother + '\n' + list, 0},
        {"the drag's own token", good + '\n' + list, 1},
        {"the same token again", good + '\n' + list, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = initHosts;
        other.post(idA, PeerMessage{MsgFxpItemsDropped, 0, 0, 0, c.data});
        pumpUntil([&] { return initHosts > before; }, c.copies ? 10s : 1500ms);
        EXPECT_EQ(initHosts - before, c.copies) << source.pane().toStdString();
        ASSERT_TRUE(pumpUntil(
            [&] {
                return source.form->parts().fxpSession->role() == FxpSession::Role::None &&
                       source.form->engine()->idle();
            },
            10s));
    }
}

// A target server that takes the data but never confirms it: once the source has sent the
// file, the target's session waits a reply's time for the confirmation, then gives the file up,
// says so, and is free again.
TEST_F(FxpSessions, ATargetThatNeverConfirmsTheFileIsGivenUpInTime) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    writeFile(from.root().path() / "x.txt", "x\n");
    testsupport::ScriptedFtpServer to;
    to.data("LIST", "");
    to.reply("ABOR", "225 No transfer.");
    to.reply("DELE", "250 Deleted.");
    std::atomic<bool> received{false};
    to.handle("STOR", [&](testsupport::ScriptedFtpServer::Conn& conn, const std::string&) {
        conn.control.writeLine("150 Send it.");
        auto data = conn.openData();
        data.receiveTo([](const char*, std::size_t) {});
        received = true;
        // ... and no final reply.
    });
    open(source, idA, from);
    open(target, idB, to);
    drop({"x.txt"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 40s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(received);
    EXPECT_TRUE(target.paneHas("The target server did not confirm x.txt."))
        << target.pane().toStdString();
    EXPECT_TRUE(target.paneHas("Removed /x.txt: the copy did not finish."));
    EXPECT_TRUE(target.paneHas("Server to server mode completed unsuccessfully."));
    EXPECT_FALSE(target.paneHas("Server to server mode completed successfully."));
    EXPECT_TRUE(target.boxes.isEmpty()) << target.pane().toStdString();
}

// Items from outside the folder the source session shows: the folder tree's own folder and a
// search result elsewhere on the server are copied whole, each into the target's folder under
// its own name.
TEST_F(FxpSessions, ItemsFromOutsideTheSourcesFolderAreCopiedWhole) {
    testsupport::PyFtpServer from({.permitForeignAddresses = true});
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    writeFile(from.root().path() / "docs" / "a.txt", "alpha\n");
    writeFile(from.root().path() / "docs" / "sub" / "b.txt", "beta\n");
    writeFile(from.root().path() / "other" / "c.txt", "gamma\n");
    open(source, idA, from);
    open(target, idB, to);
    ASSERT_TRUE(source.form->doCommand(cmd::ChangeDir{"/docs/"}));
    // The tree drags the folder it shows; the search window the paths of what it found.
    drop({"/docs", "/other/c.txt", "/docs/sub/b.txt"}, "");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Server to server mode completed successfully."))
        << source.pane().toStdString();
    const fs::path got = to.root().path();
    EXPECT_EQ(readFile(got / "docs" / "a.txt"), "alpha\n");
    EXPECT_EQ(readFile(got / "docs" / "sub" / "b.txt"), "beta\n");
    EXPECT_EQ(readFile(got / "c.txt"), "gamma\n");
    // A result below the source's folder keeps its folder below the target's.
    EXPECT_EQ(readFile(got / "sub" / "b.txt"), "beta\n");
}

// A folder that leads back to itself (a link the server lists as a folder) is copied once: the
// walk notices the folder it has seen and says so, instead of copying it level after level.
TEST_F(FxpSessions, AFolderThatLeadsBackToItselfIsCopiedOnce) {
    testsupport::ScriptedFtpServer from;
    const std::string loopListing = "drwxr-xr-x 2 u g 4096 Jan 12 10:30 loop\r\n"
                                    "-rw-r--r-- 1 u g 6 Jan 12 10:30 f.txt\r\n";
    from.data("LIST /", "drwxr-xr-x 2 u g 4096 Jan 12 10:30 loop\r\n");
    from.data("LIST", loopListing);
    from.data("RETR", "hello\n");
    // The server's real folder: /loop/loop/... is /loop/ again.
    auto where = std::make_shared<std::string>("/");
    std::mutex whereLock;
    from.handle("CWD",
                [&, where](testsupport::ScriptedFtpServer::Conn& conn, const std::string& line) {
                    std::string path = line.substr(4);
                    if (path.back() != '/')
                        path += '/';
                    if (path.rfind("/loop/", 0) == 0)
                        path = "/loop/";
                    {
                        std::lock_guard guard(whereLock);
                        *where = path;
                    }
                    conn.control.writeLine("250 Changed.");
                });
    from.handle("PWD", [&, where](testsupport::ScriptedFtpServer::Conn& conn, const std::string&) {
        std::lock_guard guard(whereLock);
        conn.control.writeLine("257 \"" + *where + "\" is the current directory.");
    });
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    open(source, idA, from);
    open(target, idB, to);
    drop({"loop"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Not copied: /loop/loop/ (already seen)"))
        << source.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Server to server mode completed successfully."));
    EXPECT_EQ(readFile(to.root().path() / "loop" / "f.txt"), "hello\n");
    EXPECT_FALSE(fs::exists(to.root().path() / "loop" / "loop"));
}

// Every folder of the source lists three more and a file, and PWD names each by the path taken:
// a tree without end. Under a small bound the copy stops its walk, says where, and copies the
// files of the five folders it walked.
TEST_F(FxpSessions, ATreeWithoutEndIsCopiedUpToTheWalksBound) {
    struct Limits {
        WalkLimits before = walkLimits();
        Limits() { setWalkLimits({5, 1'000'000}); }
        ~Limits() { setWalkLimits(before); }
    } limits;
    testsupport::ScriptedFtpServer from;
    std::string rows;
    for (const char* name : {"d0", "d1", "d2"})
        rows += std::string("drwxr-xr-x 2 u g 4096 Jan 12 10:30 ") + name + "\r\n";
    from.data("LIST", rows + "-rw-r--r-- 1 u g 6 Jan 12 10:30 f.txt\r\n");
    from.data("RETR", "hello\n");
    auto where = std::make_shared<std::string>("/");
    std::mutex whereLock;
    from.handle("CWD",
                [&, where](testsupport::ScriptedFtpServer::Conn& conn, const std::string& line) {
                    std::string path = line.substr(4);
                    if (path.back() != '/')
                        path += '/';
                    {
                        std::lock_guard guard(whereLock);
                        *where = path;
                    }
                    conn.control.writeLine("250 Changed.");
                });
    from.handle("PWD", [&, where](testsupport::ScriptedFtpServer::Conn& conn, const std::string&) {
        std::lock_guard guard(whereLock);
        conn.control.writeLine("257 \"" + *where + "\" is the current directory.");
    });
    testsupport::PyFtpServer to({.host = "127.0.0.2"});
    open(source, idA, from);
    open(target, idB, to);
    drop({"d0"}, "/");
    ASSERT_TRUE(pumpUntil([&] { return bothEnded(); }, 60s))
        << source.pane().toStdString() << "\n----\n"
        << target.pane().toStdString();
    EXPECT_TRUE(
        source.paneHas("Not copied: /d0/d0/d1/ (the walk stops here: it lists at most 5 folders)"))
        << source.pane().toStdString();
    EXPECT_TRUE(source.paneHas("Server to server mode completed successfully."));
    int copied = 0;
    for (const auto& e : fs::recursive_directory_iterator(to.root().path()))
        copied += e.path().filename() == "f.txt" && readFile(e.path()) == "hello\n";
    EXPECT_EQ(copied, 5);
}

} // namespace
