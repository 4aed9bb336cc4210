// Server-to-server copies against hostile servers and odd trees: addresses that point
// elsewhere, drags that are not ours, targets that never confirm, folders that loop or never end.
#include "FxpSessionsFixture.h"

#include <gtest/gtest.h>

// The fixture's namespace brings the names these tests use (tandrel, the test helpers).
using namespace fxptest;

namespace {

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
        if (m.n == FxpInitHost)
            partner.post(m.sender, PeerMessage{FxpInitSlave, 1});
        if (m.n == FxpPreparePasv)
            partner.post(m.sender, PeerMessage{FxpPrepareComplete, 0});
        if (m.n == FxpCompleted)
            failed = m.wParam == 1;
    });
    const std::string list = "/" + name + ">";
    const QByteArray token = source.form->parts().fxpSession->offerDrag(list);
    partner.post(
        idA, PeerMessage{FxpItemsDropped, 0, 0, 0, token + '\n' + QByteArray::fromStdString(list)});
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
        if (m.n == FxpInitHost) {
            ++initHosts;
            // Declined: no copy runs.
            other.post(m.sender, PeerMessage{FxpCompleted, 1});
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
        other.post(idA, PeerMessage{FxpItemsDropped, 0, 0, 0, c.data});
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
    from.followFolders([](const std::string& path) {
        return path.starts_with("/loop/") ? std::string("/loop/") : path;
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
    from.followFolders();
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
