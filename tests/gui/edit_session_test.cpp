// Remote files opened in a local program from the session window: the copy goes back to the
// server after every save while the program runs, and is gone when it has ended. The programs
// are small scripts named by desktop entries in the test's private desktop folders.
#include "core/engine/SessionControl.h"
#include "core/window/EditPrograms.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/MessagePane.h"
#include "core/window/SendToTargets.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::readFile;
using testsupport::writeFile;

TEST(EditPrograms, ExecLinesGetTheFile) {
    const QString f = "/tmp/x/a b.txt";
    struct Case {
        QStringList exec;
        std::vector<std::string> want;
    } cases[] = {
        {{"gedit", "%U"}, {"gedit", "/tmp/x/a b.txt"}},
        {{"ed", "--file=%f", "%i"}, {"ed", "--file=/tmp/x/a b.txt"}},
        {{"view", "-p", "100%%"}, {"view", "-p", "100%", "/tmp/x/a b.txt"}},
        {{"plain"}, {"plain", "/tmp/x/a b.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillExecLine(c.exec, f), c.want) << c.exec.join(' ').toStdString();
}

// The same Exec lines as Send To targets: "%1" stands for the file, the program is kept as
// written, and a program without parameters gets none (the edit command then passes the file
// alone).
TEST(SendToTargets, ExecLinesBecomeProgramTargets) {
    struct Case {
        QStringList exec;
        std::string want;
    } cases[] = {
        {{"gedit", "%U"}, "gedit|%1"},
        {{"ed", "--file=%f", "%i"}, "ed|--file=%1"},
        {{"view", "-p", "100%%"}, "view|-p 100% %1"},
        {{"plain"}, "plain|"},
        {{"two", "%f", "%F"}, "two|%1 %1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programTarget(c.exec), c.want) << c.exec.join(' ').toStdString();
}

namespace {

class EditSession : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed({{"connection_timeout", 5}, {"editModePollInterval", 300}});
        platform::Registry reg(temp.file());
        reg.writeString(kRootKey, "InstallDir", (temp.dir() / "bin").string());
        fs::create_directories(temp.dir() / "bin");
    }
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode, 20s); }
    // A program at `path`: a shell script with `body`.
    static void script(const fs::path& path, const std::string& body) {
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }
    void startSession() {
        MessageBoxes boxes;
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return true;
        };
        boxes.inform = [](QWidget*, const QString&) {};
        boxes.error = [](QWidget*, const QString&) {};
        form = testsupport::openSessionWindow(testsupport::savingLoginFor(server), exitCode, boxes);
        ASSERT_TRUE(testsupport::loggedInAndIdle(*form)) << server.log();
    }
    int paneCount(const QString& line) const {
        return static_cast<int>(form->parts().messagePane->toPlainText().split('\n').count(line));
    }
    std::string pane() const { return form->parts().messagePane->toPlainText().toStdString(); }
    void openFile(const char* name) {
        FileListView* list = form->parts().fileList;
        ASSERT_TRUE(pumpUntil([&] { return list->model()->rowOfName(name) >= 0; }));
        list->selectOnly(list->model()->rowOfName(name));
        form->item("viewAction")->trigger();
    }
    fs::path sessionFolder() const {
        return fs::path(workRoot()) / "temp" / std::to_string(::getpid());
    }
    void closeSession() {
        form->close();
        ASSERT_TRUE(pumpUntil([&] { return exitCode.has_value(); }, 20s)) << pane();
    }

    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QStringList questions;
};

} // namespace

TEST_F(EditSession, EverySaveGoesBackInOrderAndTheCopyGoesWhenTheProgramEnds) {
    writeFile(server.root().path() / "notes.txt", "zero");
    const fs::path editor = temp.dir() / "bin" / "standin";
    script(editor, "sleep 1; printf one > \"$1\"; sleep 1.5; printf two >> \"$1\"; sleep 1.5");
    testsupport::textFilesOpenWith(editor);
    startSession();

    openFile("notes.txt");
    EXPECT_EQ(paneCount("Opening file /notes.txt"), 1) << pane();
    const fs::path copy = sessionFolder() / "0" / "notes.txt";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_TRUE(form->engine()->editing());

    std::vector<std::string> seen;
    ASSERT_TRUE(pumpUntil(
        [&] {
            const std::string now = readFile(server.root().path() / "notes.txt");
            // An upload on its way leaves the file empty for a moment.
            if (!now.empty() && (seen.empty() || seen.back() != now))
                seen.push_back(now);
            return now == "onetwo";
        },
        15s))
        << pane();
    EXPECT_EQ(seen, (std::vector<std::string>{"zero", "one", "onetwo"}));
    // The server has the bytes a moment before the engine hears that the upload is done.
    EXPECT_TRUE(pumpUntil([&] { return paneCount("Saved notes.txt...OK") >= 2; })) << pane();

    ASSERT_TRUE(pumpUntil([&] { return paneCount("File closed: notes.txt") == 1; }, 15s)) << pane();
    EXPECT_FALSE(form->engine()->editing());
    EXPECT_FALSE(fs::exists(sessionFolder())) << "the copy and its folders are gone";
}

// A single-instance editor hands the file to its running instance and exits at once: the
// copy stays watched, and a later save still reaches the server.
TEST_F(EditSession, AProgramThatEndsAtOnceLeavesTheCopyWatchedUntilTheSessionEnds) {
    writeFile(server.root().path() / "notes.txt", "zero");
    const fs::path editor = temp.dir() / "bin" / "handover";
    script(editor, "exit 0");
    testsupport::textFilesOpenWith(editor);
    startSession();

    openFile("notes.txt");
    const fs::path copy = sessionFolder() / "0" / "notes.txt";
    ASSERT_TRUE(fs::exists(copy)) << pane();
    // Longer than the hand-over time: the copy must still be there.
    const auto until = std::chrono::steady_clock::now() + 4s;
    pumpUntil([&] { return std::chrono::steady_clock::now() > until; }, 5s);
    ASSERT_TRUE(fs::exists(copy)) << pane();
    EXPECT_EQ(paneCount("File closed: notes.txt"), 0);
    EXPECT_FALSE(form->engine()->editing()) << "closing need not wait for it";

    writeFile(copy, "saved later");
    ASSERT_TRUE(pumpUntil(
        [&] { return readFile(server.root().path() / "notes.txt") == "saved later"; }, 10s))
        << pane();
    closeSession();
    EXPECT_FALSE(fs::exists(sessionFolder()));
}

TEST_F(EditSession, AFileNoProgramOpensGoesToTandpeekAfterTheQuestion) {
    writeFile(server.root().path() / "data.qqzz", "payload");
    // Where the suite keeps the editor, a stand-in that notes what it was given.
    const fs::path given = temp.dir() / "given.txt";
    script(temp.dir() / "bin" / "tandpeek", "printf '%s' \"$1\" > " + given.string());
    startSession();

    openFile("data.qqzz");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "The file '/data.qqzz' is not associated with any program. Would "
                            "you like to open it with Tandpeek?");
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(given); }, 5s)) << pane();
    const fs::path copy = sessionFolder() / "0" / "data.qqzz";
    EXPECT_EQ(readFile(given), copy.string());
    EXPECT_EQ(readFile(copy), "payload");
}
