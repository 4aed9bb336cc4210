// The session window writes the log files the user asked for: the conversation of a real
// login and the files transferred, each line behind its time, and a log file that can't be
// written is said once.
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using testsupport::pumpUntil;

class SessionLogFiles : public ::testing::Test {
protected:
    // Runs before each test, so every window here starts with a connection_timeout of 5.
    void SetUp() override { temp.seed({{"connection_timeout", 5}}); }
    // Turns on the message log under kRootKey and names its file; tests call it before logIn, so
    // both values are written before the window exists.
    void logMessagesTo(const fs::path& file) {
        platform::Registry reg(temp.file());
        reg.writeInt(kRootKey, "saveFTPmessages", 1);
        reg.writeString(kRootKey, "saveFTPmessagesPath", file.string());
    }
    // Pumps events until the pane holds the whole line "Login completed.", printing the server's
    // log on timeout.
    void logIn() {
        form = testsupport::openSessionWindow(testsupport::savingLoginFor(server), exitCode);
        ASSERT_TRUE(pumpUntil([&] { return paneLines().contains("Login completed."); }))
            << server.log();
    }
    // gtest runs TearDown after a failed assertion too, so the window is ended even when a test
    // stopped early.
    void TearDown() override { testsupport::endSessionWindow(form.get(), exitCode); }
    QStringList paneLines() const { return form->parts().messagePane->toPlainText().split('\n'); }

    testsupport::TempRegistry temp;
    testsupport::TempDir dir;
    testsupport::PyFtpServer server;
    // Declared after server, so the window is destroyed first, while the server still runs.
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
};

TEST_F(SessionLogFiles, TheLoginConversationIsLoggedWithTimeStampsAndWithoutThePassword) {
    const fs::path file = dir.path() / "Tandrel Message Log.txt";
    logMessagesTo(file);
    logIn();

    std::istringstream in(testsupport::readFile(file));
    std::vector<std::string> logged;
    // A stamp of year, month, day, hours, minutes and seconds, then one space; group 1 keeps the
    // rest for comparing with the pane.
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamped)) << line;
        logged.push_back(m[1].str());
    }
    // The file holds what the pane shows, line for line, from the first line on.
    std::vector<std::string> shown;
    for (const QString& line : paneLines())
        shown.push_back(line.toStdString());
    // The pane may show lines written after the file was read, so only its first logged.size()
    // lines are compared: 10 logged lines against 12 shown compare the first 10.
    ASSERT_GE(shown.size(), logged.size());
    EXPECT_EQ(logged, std::vector<std::string>(shown.begin(), shown.begin() + logged.size()));
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "Tandrel 1.2");
    // rfind from position 0 can only match at the start, so this tests for a prefix.
    auto has = [&](const std::string& prefix) {
        return std::any_of(logged.begin(), logged.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("USER " + server.user())) << testsupport::readFile(file);
    EXPECT_TRUE(has("230 ")) << testsupport::readFile(file);
    EXPECT_TRUE(has("PASS *******"));
    EXPECT_EQ(testsupport::readFile(file).find(server.password()), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits; 0600 leaves read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessionLogFiles, ALogThatCannotBeWrittenIsSaidOnceInRedAndTheSessionGoesOn) {
    const fs::path file = dir.path() / "no such folder" / "log.txt";
    logMessagesTo(file);
    logIn();
    // More traffic after the login, so a complaint repeated on each write would be counted twice.
    EXPECT_TRUE(form->doCommand(cmd::KeepAlive{}));

    const QString complaint =
        "Cannot write the message log file " + QString::fromStdString(file.string()) + ": ";
    int said = 0;
    // One block per shown line; each block starting with the complaint counts once.
    for (QTextBlock b = form->parts().messagePane->document()->begin(); b.isValid(); b = b.next()) {
        if (!b.text().startsWith(complaint))
            continue;
        ++said;
        ASSERT_FALSE(b.textFormats().isEmpty());
        EXPECT_EQ(b.textFormats().front().format.foreground().color(), QColor(Qt::red));
    }
    EXPECT_EQ(said, 1) << form->parts().messagePane->toPlainText().toStdString();
    // The missing folder must not have been created.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(SessionLogFiles, ADownloadedFileIsLoggedInTheTransferLog) {
    const fs::path file = dir.path() / "Tandrel Transfer Log.txt";
    {
        platform::Registry reg(temp.file());
        reg.writeInt(kRootKey, "saveTransferredFiles", 1);
        reg.writeString(kRootKey, "saveTransferredFilesPath", file.string());
    }
    // The text is twelve characters, so the file is twelve bytes.
    testsupport::writeFile(server.root().path() / "report.pdf", "twelve bytes");
    logIn();
    ASSERT_TRUE(form->doCommand(cmd::Reload{}));
    ASSERT_TRUE(form->doCommand(cmd::Download{{"/report.pdf"}, dir.str() + "/"}));
    ASSERT_EQ(testsupport::readFile(dir.path() / "report.pdf"), "twelve bytes");

    // One line for each state the file went through, the last one its end.
    std::istringstream in(testsupport::readFile(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Stamp, then tab-separated fields including " DOWNLOAD " with its spaces and the remote path
    // /report.pdf.
    static const std::regex stamped(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d .*\t DOWNLOAD \t.*\t/report\.pdf\t.*)");
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    // Only the last line must carry the Completed. state.
    EXPECT_NE(lines.back().find("\tCompleted.\t"), std::string::npos) << lines.back();
}

} // namespace
