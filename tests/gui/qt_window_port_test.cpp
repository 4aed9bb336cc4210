// The window port between a worker thread and a Qt object: order, waiting sends, questions,
// and shutdown releasing every waiting worker. A std::thread plays the engine.
#include "qtplatform/messages/QtWindowPort.h"

#include "core/engine/Reporter.h"
#include "support/QtPump.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

using SessionWindowPort = QtEventPort<SessionEvent>;

// Events that carry a number: the order test tells them apart by it.
SessionEvent posted(int n = 0) {
    return ev::PlaySound{n};
}
SessionEvent sent(int n = 0) {
    return ev::SyncFilePercent{n};
}
int numberOf(const SessionEvent& e) {
    if (const auto* s = std::get_if<ev::PlaySound>(&e))
        return s->sound;
    if (const auto* p = std::get_if<ev::SyncFilePercent>(&e))
        return p->percent;
    return -1;
}

class QtWindowPortTest : public ::testing::Test {
protected:
    QObject window;
    SessionWindowPort port{&window};
    WindowReporter report{port};
    std::vector<int> seen;
};

TEST_F(QtWindowPortTest, PostsAndSendsArriveInTheOrderTheyWereMade) {
    port.setHandler([&](const SessionEvent& e) { seen.push_back(numberOf(e)); });
    std::thread engine([&] {
        for (int i = 0; i < 50; ++i) {
            if (i % 5 == 0)
                port.send(sent(i));
            else
                port.post(posted(i));
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 50; }));
    engine.join();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(QtWindowPortTest, SendReturnsOnlyAfterTheHandlerRanOnTheWindowThread) {
    std::atomic<bool> sendReturned{false};
    bool returnedBeforeHandler = true;
    Qt::HANDLE handlerThread = nullptr;
    port.setHandler([&](const SessionEvent&) {
        returnedBeforeHandler = sendReturned;
        handlerThread = QThread::currentThreadId();
    });
    std::thread engine([&] {
        EXPECT_TRUE(port.send(sent()));
        sendReturned = true;
    });
    std::this_thread::sleep_for(150ms); // the window is busy elsewhere: the engine must wait
    EXPECT_FALSE(sendReturned);
    ASSERT_TRUE(pumpUntil([&] { return sendReturned.load(); }));
    engine.join();
    EXPECT_FALSE(returnedBeforeHandler);
    EXPECT_EQ(handlerThread, QThread::currentThreadId());
}

// The engine's pane lines do not wait for the window, but never get more than a bounded
// number ahead of it, and catching up (what the engine does before it is idle) waits for all.
TEST_F(QtWindowPortTest, PaneLinesRunAheadOfTheWindowOnlySoFarAndCatchingUpWaitsForAll) {
    std::vector<std::string> lines;
    port.setHandler([&](const SessionEvent& e) {
        if (const auto* line = std::get_if<ev::PaneLine>(&e))
            lines.push_back(line->text);
    });
    constexpr int ahead = WindowReporter::kLinesAhead;
    constexpr int total = 3 * ahead;
    std::atomic<int> reported{0};
    std::atomic<bool> caughtUp{false};
    std::thread engine([&] {
        for (int i = 0; i < total; ++i) {
            report.message(std::to_string(i), PaneColor::Black);
            ++reported;
            if (reported == ahead - 1) {
                report.catchUp();
                caughtUp = true;
            }
        }
    });
    // The window handles nothing meanwhile: the lines before the bound do not hold the engine,
    // catching up does.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (reported < ahead - 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(reported, ahead - 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(caughtUp);
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(pumpUntil([&] { return caughtUp.load(); }));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(ahead - 1));

    // Past the bound a line waits for the window.
    while (reported < 2 * ahead - 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reported, 2 * ahead - 2);

    ASSERT_TRUE(pumpUntil([&] { return reported == total; }));
    engine.join();
    ASSERT_TRUE(pumpUntil([&] { return lines.size() == static_cast<std::size_t>(total); }));
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST_F(QtWindowPortTest, ShutdownReleasesAWaitingSendAndLaterSendsFailAtOnce) {
    int handled = 0;
    port.setHandler([&](const SessionEvent&) { ++handled; });
    auto result = std::async(std::launch::async, [&] { return port.send(sent()); });
    EXPECT_EQ(result.wait_for(100ms), std::future_status::timeout);
    port.shutdown();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(result.get());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return port.send(sent()); }).get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    port.post(posted());
    QCoreApplication::processEvents();
    EXPECT_LE(handled, 1); // the first send may still be handled; nothing after shutdown is
}

TEST_F(QtWindowPortTest, AQuestionIsAnsweredAfterItsHandlerHasReturned) {
    std::shared_ptr<AnswerSlot<PasswordAnswer>> pending;
    port.setHandler([&](const SessionEvent& e) {
        if (const auto* q = std::get_if<Asked<PasswordQuestion>>(&e);
            q && q->question.user == "joe")
            pending = q->reply;
    });
    auto answer =
        std::async(std::launch::async, [&] { return report.ask(PasswordQuestion{"joe"}); });
    ASSERT_TRUE(pumpUntil([&] { return pending != nullptr; }));
    // The user takes a while: the window goes on handling other events meanwhile.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.wait_for(100ms), std::future_status::timeout);
    pending->answer(PasswordAnswer{true, "s3cret"});
    ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
    const std::optional<PasswordAnswer> got = answer.get();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(got->password, "s3cret");
}

TEST_F(QtWindowPortTest, ShutdownReleasesAnOpenQuestionAndLaterQuestionsAtOnce) {
    std::shared_ptr<ReplySlot> kept;
    port.setHandler([&](const SessionEvent& e) { kept = replySlotOf(e); }); // never answers
    auto open = std::async(std::launch::async, [&] { return report.ask(PasswordQuestion{}); });
    ASSERT_TRUE(pumpUntil([&] { return kept != nullptr; }));
    port.shutdown();
    ASSERT_EQ(open.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(open.get().has_value());

    auto late = std::async(std::launch::async, [&] { return report.ask(PasswordQuestion{}); });
    ASSERT_EQ(late.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(late.get().has_value());
}

TEST(QtWindowPortLifetime, AQuestionQueuedForAWindowThatGoesAwayIsAbandoned) {
    auto window = std::make_unique<QObject>();
    SessionWindowPort port(window.get());
    WindowReporter report(port);
    port.setHandler([](const SessionEvent&) { FAIL() << "the window is gone"; });
    auto answer = std::async(std::launch::async, [&] { return report.ask(PasswordQuestion{}); });
    std::this_thread::sleep_for(100ms); // queued, not yet handled
    window.reset();
    ASSERT_EQ(answer.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(answer.get().has_value());
}

} // namespace
