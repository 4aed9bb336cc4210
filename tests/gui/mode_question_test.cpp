// The questions asked when a server refuses the host's data connection mode: their texts, and
// what Yes and No do to the host's mode in a real session.
#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/ModeQuestions.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

using namespace tandrel;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

// Each row pairs a switch direction with the exact question, the notice shown after Yes, and the
// passive value that Yes stores. The texts are compared byte for byte, so every space and line
// break in them is part of what is checked.
TEST(ModeQuestion, Texts) {
    struct Row {
        ModeSwitch change;
        const char* question;
        const char* switched;
        int passive;
    };
    const Row rows[] = {
        {ModeSwitch::ToPassive,
         "PORT command error. (Server returned: 502 No.)\r\n\r\n"
         "This type of error can occur if you are based on a local network with"
         "a  Network Address Translation (NAT'ed) IP.\r\n"
         "To be able to transfer files in this scenario, a \"passive\" mode can be entered.\r\n"
         "Would you like to switch to passive mode? (Can be switched back again later)",
         "This transfer session will fail since it was established activly.\r\n"
         "Redo the operation and it will be performed passivly.",
         1},
        {ModeSwitch::ToActive,
         "PASV command error. (Server returned: 502 No.)\r\n\r\n"
         "This type of error can occur if the server does not support passive connections "
         "(where your side initiates all the connections.).\r\n"
         "To be able to transfer files in this scenario, an \"active\" mode can be entered.\r\n"
         "Would you like to switch to active mode? (Can be switched back again later)",
         "This transfer session will fail since it was established passivly.\r\n"
         "Redo the operation and it will be performed activly.",
         0},
    };
    for (const Row& row : rows) {
        // The server's reply, here "502 No.", is placed inside the question's parentheses, right
        // after "Server returned: ".
        EXPECT_EQ(modeQuestionText(row.change, "502 No.").toStdString(), row.question);
        EXPECT_EQ(modeSwitchedText(row.change).toStdString(), row.switched);
        // ToPassive makes Yes store 1 and ToActive makes it store 0, which is the number written
        // under the host's "passive" key.
        EXPECT_EQ(modeAfterYes(row.change), row.passive);
    }
}

class ModeChange : public ::testing::Test {
protected:
    void SetUp() override { temp.seed({{"connection_timeout", 5}}); }
    // Writes the host's settings under hostKey(server.host()) before the window opens, so the
    // session starts in the given mode. The Yes/No box records each question and returns `answer`,
    // and the inform box records each notice, so `answer` must be set before this call.
    void startSession(const testsupport::FtpServer& server, int passive) {
        platform::Registry reg(temp.file());
        const std::string key = hostKey(server.host());
        for (const char* name : {"failedLogins", "SucessfulLogins", "topSpeed", "alwaysTYPEI"})
            reg.writeInt(key, name, 0);
        for (const char* name : {"posHeight", "posWidth", "posTop", "posLeft"})
            reg.writeInt(key, name, 400);
        reg.writeInt(key, "folderView", -1);
        reg.writeInt(key, "passive", passive);
        // A single file, so a listing that arrives shows exactly one row.
        std::ofstream(server.root().path() / "one.txt") << "1\n";

        form = std::make_unique<SessionWindow>();
        // The exit callback ignores its code, so nothing the window does here can end the test
        // process.
        form->setProcessExit([](int) {});
        MessageBoxes boxes;
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions << text;
            return answer;
        };
        boxes.inform = [this](QWidget*, const QString& text) { notices << text; };
        boxes.error = [](QWidget*, const QString&) {};
        form->setMessageBoxes(boxes);
        ThostInfo h = testsupport::loginFor(server);
        form->beginSession(h, {});
    }
    // Asks the engine to quit, then pumps events for up to 10s until it has ended. The loop test
    // also calls this by hand before resetting `form`, and then the framework calls it again with
    // a null form.
    void TearDown() override {
        if (form && form->engine())
            form->engine()->quit();
        pumpUntil([&] { return !form || !form->engine() || form->engine()->ended(); }, 10s);
    }
    // Opens the registry file again, so the value read is the one that was saved, not the window's
    // copy.
    int storedPassive() {
        return platform::Registry(temp.file()).readInt(hostKey("127.0.0.1"), "passive");
    }

    testsupport::TempRegistry temp;
    std::unique_ptr<SessionWindow> form;
    bool answer = false;
    QStringList questions, notices;
};

TEST_F(ModeChange, ARefusedPortAsksAndYesMakesTheNextListingPassive) {
    // Runs twice, No first and then Yes, each time with a fresh server that refuses PORT and a
    // fresh window, with the recorded texts cleared first.
    for (bool yes : {false, true}) {
        testsupport::PyFtpOptions options;
        options.refusePort = true;
        testsupport::PyFtpServer server(options);
        answer = yes;
        questions.clear();
        notices.clear();
        startSession(server, 0);
        // The host starts in active mode (0), so the first listing sends PORT and gets the one
        // question.
        ASSERT_TRUE(pumpUntil([&] { return questions.size() == 1; })) << server.log();
        EXPECT_TRUE(questions[0].startsWith("PORT command error. (Server returned: 502"))
            << questions[0].toStdString();
        // An enabled address box is taken as the sign that the session has finished with the first
        // listing.
        ASSERT_TRUE(pumpUntil([&] { return form->parts().addressBox->isEnabled(); }));
        EXPECT_EQ(form->hostRecord().get().passive, yes ? 1 : 0) << yes;
        EXPECT_EQ(storedPassive(), yes ? 1 : 0) << yes;
        EXPECT_EQ(notices,
                  yes ? QStringList{modeSwitchedText(ModeSwitch::ToPassive)} : QStringList{});
        form->doCommand(cmd::Reload{});
        // The condition is never true, so this pumps events for the full 200ms and gives the
        // reload time to run.
        pumpUntil([] { return false; }, 200ms);
        // Passive now works; refused active mode lists nothing and asks again.
        EXPECT_EQ(form->parts().fileList->model()->rowCount(), yes ? 1 : 0) << yes;
        // With No, the reload sends PORT again and is refused, which makes a second question. With
        // Yes, passive mode works and nothing more is asked.
        EXPECT_EQ(questions.size(), yes ? 1 : 2) << yes;
        TearDown();
        // Drops the window so that the next pass starts with nothing left from this one.
        form.reset();
    }
}

TEST_F(ModeChange, ARefusedPasvAsksAndYesStoresActiveMode) {
    testsupport::PyFtpOptions options;
    options.refusePasv = true;
    testsupport::PyFtpServer server(options);
    answer = true;
    // The host starts passive (1), so the first listing sends PASV, which this server refuses.
    startSession(server, 1);
    ASSERT_TRUE(pumpUntil([&] { return questions.size() == 1; })) << server.log();
    EXPECT_TRUE(questions[0].startsWith("PASV command error. (Server returned: 502"));
    EXPECT_EQ(notices, QStringList{modeSwitchedText(ModeSwitch::ToActive)});
    // The listing itself came through the active connection the engine falls back to.
    ASSERT_TRUE(pumpUntil([&] { return form->parts().fileList->model()->rowCount() == 1; }));
    EXPECT_EQ(form->hostRecord().get().passive, 0);
    EXPECT_EQ(storedPassive(), 0);
}

} // namespace
