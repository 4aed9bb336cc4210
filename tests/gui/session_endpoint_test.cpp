// The endpoint session windows talk through: framed, acknowledged messages between processes,
// and a partner that died noticed at once, never waited for.
#include "core/engine/SessionEvents.h"
#include "fxp_fixtures.h"
#include "qtplatform/ipc/SessionEndpoint.h"
#include "support/QtPump.h"

#include <QLocalSocket>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

struct Inbox {
    explicit Inbox(SessionEndpoint& e) {
        QObject::connect(&e, &SessionEndpoint::received, &e,
                         [this](const PeerMessage& m) { messages.push_back(m); });
        QObject::connect(&e, &SessionEndpoint::peerGone, &e,
                         [this](qint64 p) { gone.push_back(p); });
    }
    std::vector<PeerMessage> messages;
    std::vector<qint64> gone;
};

class Endpoints : public ::testing::Test {
protected:
    fxptest::PrivateRuntimeDir runtime;
    const qint64 idA = 4'000'000'000LL + ::getpid() * 10LL;
    const qint64 idB = idA + 1;
};

TEST_F(Endpoints, FramesArriveInOrderWithTheirSenderAndASendIsAcknowledged) {
    SessionEndpoint a(idA), b(idB);
    ASSERT_TRUE(a.listen()) << a.errorText().toStdString();
    ASSERT_TRUE(b.listen());
    struct stat st {};
    ASSERT_EQ(::stat(runtime.sessions().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(SessionEndpoint::socketPath(idB).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    Inbox inA(a), inB(b);
    EXPECT_TRUE(a.send(idB, PeerMessage{FxpInitHost, idA, 0, 0, {}}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(a.post(idB, PeerMessage{FxpOverWriteResult, i, -i, 0, QByteArray(i, 'x')}));
    ASSERT_TRUE(pumpUntil([&] { return inB.messages.size() == 6; }, 5s));
    EXPECT_EQ(inB.messages[0].n, FxpInitHost);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(inB.messages[i].sender, idA);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(inB.messages[i + 1].wParam, i);
        EXPECT_EQ(inB.messages[i + 1].lParam, -i);
        EXPECT_EQ(inB.messages[i + 1].data.size(), i);
    }
    // And back the other way.
    EXPECT_TRUE(b.send(idA, PeerMessage{FxpInitSlave, 1, 0, 0, {}}));
    ASSERT_TRUE(pumpUntil([&] { return inA.messages.size() == 1; }, 5s));
    EXPECT_EQ(inA.messages[0].sender, idB);
    EXPECT_TRUE(inA.gone.empty());
    EXPECT_TRUE(inB.gone.empty());
}

TEST_F(Endpoints, APeerThatIsNotThereOrLeftItsSocketBehindIsReportedGone) {
    SessionEndpoint a(idA);
    ASSERT_TRUE(a.listen());
    Inbox inA(a);

    // Nobody at all.
    EXPECT_FALSE(a.post(idB, PeerMessage{FxpCompleted, 1}));
    // A socket file where nobody listens: what a crashed session leaves.
    const qint64 idC = idA + 2;
    const std::string stale = SessionEndpoint::socketPath(idC).toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(stale));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(a.send(idC, PeerMessage{FxpInitHost, idA}));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_FALSE(std::filesystem::exists(stale));
    ASSERT_TRUE(pumpUntil([&] { return inA.gone.size() == 2; }, 5s));
    EXPECT_EQ(inA.gone[0], idB);
    EXPECT_EQ(inA.gone[1], idC);
}

TEST_F(Endpoints, AnOversizedFrameCostsOnlyItsOwnConnection) {
    SessionEndpoint a(idA), b(idB);
    ASSERT_TRUE(a.listen());
    ASSERT_TRUE(b.listen());
    Inbox inB(b);
    QLocalSocket rogue;
    rogue.connectToServer(SessionEndpoint::socketPath(idB));
    ASSERT_TRUE(rogue.waitForConnected(1000));
    rogue.write(QByteArray("\xff\xff\xff\xff garbage", 12));
    rogue.flush();
    ASSERT_TRUE(pumpUntil([&] { return rogue.state() == QLocalSocket::UnconnectedState; }, 5s));
    EXPECT_TRUE(a.send(idB, PeerMessage{FxpInitHost, idA}));
    ASSERT_TRUE(pumpUntil([&] { return inB.messages.size() == 1; }, 5s));
}

// Whether a process has closed all it had open: it is gone, or only its exit status is left.
bool exitedOrZombie(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'Z';
}

// A real session program: it answers at its process id, acknowledges what it is sent, starts no
// copy for a drop that no drag of its own made, and its death is noticed within moments.
TEST_F(Endpoints, MessagesWithARealSessionProgramAndItsDeathNoticed) {
    testsupport::TempRegistry temp;
    testsupport::TempDir work;
    testsupport::PyFtpServer server;
    testsupport::writeFile(server.root().path() / "a.txt", "a");
    fxptest::CoreProcess core(temp, server, "/", work.str() + "/core.out");
    ASSERT_GT(core.pid(), 0);
    ASSERT_TRUE(pumpUntil([&] { return server.log().find("logged in") != std::string::npos; }, 20s))
        << server.log();
    ASSERT_TRUE(pumpUntil(
        [&] {
            return std::filesystem::exists(SessionEndpoint::socketPath(core.pid()).toStdString());
        },
        10s));

    SessionEndpoint mine(idA);
    ASSERT_TRUE(mine.listen());
    Inbox in(mine);
    // A process that claims its items were dropped here, with or without a token, is heard
    // but not followed: the session does not ask it to be the partner of a copy.
    EXPECT_TRUE(mine.send(core.pid(), PeerMessage{FxpItemsDropped, 0, 0, 0, "/a.txt>"}));
    EXPECT_TRUE(mine.send(core.pid(), PeerMessage{FxpItemsDropped, 0, 0, 0,
                                                  "0123456789abcdef0123456789abcdef\n/a.txt>"}));
    EXPECT_FALSE(pumpUntil([&] { return !in.messages.empty(); }, 2s));

    const qint64 pid = core.pid();
    core.kill();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return !in.gone.empty(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(in.gone[0], pid);
    // Its death can be noticed on one connection while the process still closes the others
    // and its own socket; once it has let go of everything, nothing takes a message for it.
    ASSERT_TRUE(pumpUntil([&] { return exitedOrZombie(pid); }, 5s));
    EXPECT_FALSE(mine.post(pid, PeerMessage{FxpCompleted, 1}));
    EXPECT_FALSE(std::filesystem::exists(SessionEndpoint::socketPath(pid).toStdString()));
}

} // namespace
