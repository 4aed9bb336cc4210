// Server-to-server copies between two session windows, each with its own engine and endpoint,
// on two real servers at two loopback addresses (so the source server sees the target's
// address as foreign, as it would across the network).
#include "FxpSessionsFixture.h"

#include <gtest/gtest.h>

// The fixture's namespace brings the names these tests use (tandrel, the test helpers).
using namespace fxptest;

namespace {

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

} // namespace
