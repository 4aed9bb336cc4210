// What the launcher does with its command line, as the first (only) instance.
#include "launcher/AboutBox.h"
#include "launcher/ConnectDialog.h"
#include "launcher/LauncherWindow.h"
#include "launcher/TrayPanel.h"
#include "launcher_fixtures.h"
#include "ui_ConnectDialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

using launchertest::LauncherEnv;

namespace {

struct Expect {
    bool dialog = false;
    bool options = false;
    bool session = false;
};

struct Row {
    const char* name;
    std::function<QStringList(LauncherEnv&)> args;
    Expect expect;
    // Extra checks of the hand-over or the dialog.
    std::function<void(LauncherEnv&, tandrel::launcher::LauncherWindow&)> check;
};

QString linkFile(LauncherEnv& env) {
    return QString::fromStdString(
        env.writeLinkFile("site.tlk", {"127.0.0.1", "21", "ann", "pw", "/"}));
}

const Row kRows[] = {
    {"no arguments", [](LauncherEnv&) { return QStringList{}; }, {.dialog = true}, {}},
    {"/BOOT", [](LauncherEnv&) { return QStringList{"/BOOT"}; }, {}, {}},
    {"/SHOW_OPTIONS",
     [](LauncherEnv&) { return QStringList{"/SHOW_OPTIONS"}; },
     {.options = true},
     {}},
    {"options are case-sensitive",
     [](LauncherEnv&) { return QStringList{"/boot"}; },
     {.dialog = true},
     {}},
    {"a site link file",
     [](LauncherEnv& env) { return QStringList{linkFile(env)}; },
     {.session = true},
     [](LauncherEnv& env, tandrel::launcher::LauncherWindow&) {
         EXPECT_EQ(env.handOver("File"), env.binDir() + "/site.tlk");
     }},
    {"a site link file as a file:// address",
     [](LauncherEnv& env) { return QStringList{QUrl::fromLocalFile(linkFile(env)).toString()}; },
     {.session = true},
     [](LauncherEnv& env, tandrel::launcher::LauncherWindow&) {
         EXPECT_EQ(env.handOver("File"), env.binDir() + "/site.tlk");
     }},
    {"a file that does not exist",
     [](LauncherEnv& env) { return QStringList{QString::fromStdString(env.binDir() + "/no.tlk")}; },
     {.dialog = true},
     [](LauncherEnv& env, tandrel::launcher::LauncherWindow&) {
         EXPECT_EQ(env.handOver("File"), "");
     }},
    {"an upload from the file manager",
     [](LauncherEnv&) {
         return QStringList{"known.example", "\"/incoming/\"", "\"/home/ann/a b.txt\""};
     },
     {.session = true},
     [](LauncherEnv& env, tandrel::launcher::LauncherWindow&) {
         EXPECT_EQ(env.handOver("shextServer"), "known.example");
         EXPECT_EQ(env.handOver("shextPath"), "/incoming/");
         EXPECT_EQ(env.handOver("shextFiles"), "/home/ann/a b.txt");
     }},
    {"two arguments",
     [](LauncherEnv&) {
         return QStringList{"a", "b"};
     },
     {.dialog = true},
     {}},
    {"four arguments",
     [](LauncherEnv&) {
         return QStringList{"a", "b", "c", "d"};
     },
     {.dialog = true},
     {}},
    {"an ftp address from the desktop",
     [](LauncherEnv&) { return QStringList{"ftp://ann@files.example:2121/pub/"}; },
     {.dialog = true},
     [](LauncherEnv&, tandrel::launcher::LauncherWindow& form) {
         auto& ui = form.connectDialog()->ui();
         EXPECT_EQ(ui.hostBox->currentText(), "files.example");
         EXPECT_EQ(ui.portBox->text(), "2121");
         EXPECT_EQ(ui.userCombo->currentText(), "ann");
         EXPECT_EQ(ui.initDirEdit->text(), "/pub/");
         // A named user is a personal login, not the anonymous one the dialog starts with.
         EXPECT_TRUE(ui.personalLoginRadio->isChecked());
     }},
    {"an ftp address without a user is an anonymous login",
     [](LauncherEnv&) { return QStringList{"ftp://files.example/pub/"}; },
     {.dialog = true},
     [](LauncherEnv&, tandrel::launcher::LauncherWindow& form) {
         auto& ui = form.connectDialog()->ui();
         EXPECT_EQ(ui.hostBox->currentText(), "files.example");
         EXPECT_TRUE(ui.anonymousLoginRadio->isChecked());
         EXPECT_EQ(ui.userCombo->currentText(), "anonymous");
         EXPECT_FALSE(ui.passwordEdit->text().isEmpty());
     }},
};

TEST(LauncherCommandLine, EachRowOfTheTable) {
    for (const Row& row : kRows) {
        LauncherEnv env;
        launchertest::Recorder recorder;
        tandrel::launcher::LauncherWindow form(row.args(env), env.consoleFolder());
        QSignalSpy options(&form, &tandrel::launcher::LauncherWindow::settingsRequested);
        form.startTimerTimer();

        EXPECT_TRUE(form.isFirstInstance()) << row.name;
        EXPECT_EQ(form.connectDialog()->isVisible(), row.expect.dialog) << row.name;
        EXPECT_EQ(options.count(), row.expect.options ? 1 : 0) << row.name;
        if (row.expect.session)
            EXPECT_TRUE(launchertest::waitUntil([&] { return !env.coreStarts().empty(); }))
                << row.name;
        else
            launchertest::settle(150);
        EXPECT_EQ(env.coreStarts().size(), row.expect.session ? 1u : 0u) << row.name;
        EXPECT_TRUE(recorder.errors.empty()) << row.name;
        EXPECT_EQ(recorder.ends, 0) << row.name;
        if (row.check)
            row.check(env, form);
    }
}

TEST(LauncherStart, WithoutASettingsTreeItSaysSoAndEnds) {
    testsupport::TempRegistry empty;
    testsupport::TempDir runtime;
    launchertest::Recorder recorder;
    tandrel::launcher::LauncherWindow form({}, QString::fromStdString(runtime.str()));
    form.startTimerTimer();
    EXPECT_EQ(recorder.errors,
              std::vector<QString>{"Registry error. Please re-install application!"});
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_FALSE(form.connectDialog()->isVisible());
}

// Offscreen, like a bare X server, there is no notification area: the menu's actions are in a
// small window instead, and they work.
TEST(LauncherStart, WithoutANotificationAreaAWindowOffersTheMenu) {
    LauncherEnv env;
    launchertest::Recorder recorder;
    env.addHost("recent.example", "21", "u", "p", "/");
    env.reg().writeInt(std::string(tandrel::kConnectKey) + "\\recent.example", "lastAcc", 3);
    tandrel::launcher::LauncherWindow form({"/BOOT"}, env.consoleFolder());
    form.startTimerTimer();

    ASSERT_EQ(form.trayIcon(), nullptr);
    auto* panel = form.trayPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    for (const char* text : {"&Connect", "&History", "H&elp", "&About", "E&xit"}) {
        ASSERT_NE(panel->button(text), nullptr) << text;
        EXPECT_TRUE(panel->button(text)->isVisible()) << text;
    }
    panel->button("&Connect")->click();
    EXPECT_TRUE(form.connectDialog()->isVisible());
    panel->button("&About")->click();
    EXPECT_TRUE(form.aboutBox()->isVisible());
    EXPECT_FALSE(form.connectDialog()->isVisible());
    panel->close();
    EXPECT_EQ(recorder.ends, 1);
}

} // namespace
