// One launcher per user: a second one hands its wish to the first and ends, and never waits
// for ever on a first one that does not answer.
#include "launcher/ConnectDialog.h"
#include "launcher/LauncherWindow.h"
#include "launcher/SingleInstance.h"
#include "launcher_fixtures.h"
#include "ui_ConnectDialog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using launchertest::LauncherEnv;
using tandrel::launcher::ConsoleRequest;
using tandrel::launcher::SingleInstance;

namespace {

// Runs the real program as the second instance while this process, the first, keeps
// answering; returns its exit code, or -1 when it did not end in time.
int runSecondLauncher(LauncherEnv& env, const QStringList& args) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(env.runtimeDir()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(QString::fromStdString(testsupport::programPath("tandrel")), args);
    if (!second.waitForStarted(5000))
        return -1;
    const bool ended =
        launchertest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

struct SecondStart {
    const char* name;
    QStringList args;
    bool dialog;
    bool options;
    bool session;
};

TEST(SecondLauncher, HandsItsWishToTheFirstAndEnds) {
    const SecondStart starts[] = {
        {"no arguments", {}, true, false, false},
        {"/SHOW_OPTIONS", {"/SHOW_OPTIONS"}, false, true, false},
        {"/BOOT", {"/BOOT"}, false, false, false},
        {"an ftp address", {"ftp://ann@second.example/x/"}, true, false, false},
        {"a site link file", {"LINK"}, false, false, true},
    };
    for (const SecondStart& s : starts) {
        LauncherEnv env;
        launchertest::Recorder recorder;
        tandrel::launcher::LauncherWindow first({"/BOOT"}, env.consoleFolder());
        first.finishStartup();
        ASSERT_TRUE(first.isFirstInstance());
        QSignalSpy options(&first, &tandrel::launcher::LauncherWindow::settingsRequested);

        QStringList args = s.args;
        if (args == QStringList{"LINK"})
            args = {QString::fromStdString(
                env.writeLinkFile("s.tlk", {"127.0.0.1", "21", "u", "p", "/"}))};
        EXPECT_EQ(runSecondLauncher(env, args), 0) << s.name;
        launchertest::settle(100);

        EXPECT_EQ(first.connectDialog()->isVisible(), s.dialog) << s.name;
        EXPECT_EQ(options.count(), s.options ? 1 : 0) << s.name;
        if (s.session) {
            EXPECT_TRUE(launchertest::waitUntil([&] { return !env.coreStarts().empty(); }))
                << s.name;
            EXPECT_EQ(env.handOver("File"), env.binDir() + "/s.tlk");
        }
        EXPECT_EQ(env.coreStarts().size(), s.session ? 1u : 0u) << s.name;
        if (s.args.size() == 1 && s.args[0].startsWith("ftp://")) {
            EXPECT_EQ(first.connectDialog()->ui().hostBox->currentText(), "second.example");
        }
        EXPECT_EQ(recorder.ends, 0) << s.name;
    }
}

// Holding the lock without answering: listening but never reading (a first instance that
// hangs), and not listening at all (one that has not got that far, or lost its socket).
TEST(SecondLauncher, GivesUpInBoundedTimeWhenTheFirstDoesNotAnswer) {
    testsupport::TempDir runtime;
    const QString folder = QString::fromStdString(runtime.str() + "/tandrel-1.2");
    const auto timeout = std::chrono::milliseconds(400);
    {
        SingleInstance hung(folder);
        ASSERT_TRUE(hung.becomeFirst());
        SingleInstance later(folder);
        EXPECT_FALSE(later.becomeFirst());
        QElapsedTimer t;
        t.start();
        // No events are processed here, so the first one never answers.
        EXPECT_FALSE(later.forward({tandrel::launcher::kPopupConnect, {}}, timeout));
        EXPECT_GE(t.elapsed(), 350);
        EXPECT_LT(t.elapsed(), 3000);
    }
    {
        SingleInstance probe(folder);
        const int fd = ::open(probe.lockPath().toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        SingleInstance later(folder);
        EXPECT_FALSE(later.becomeFirst());
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(later.forward({tandrel::launcher::kPopupOptions, {}}, timeout));
        EXPECT_LT(t.elapsed(), 3000);
        ::close(fd);
        // The lock goes with its holder, and the next launcher is the first again.
        SingleInstance next(folder);
        EXPECT_TRUE(next.becomeFirst());
    }
}

TEST(SingleInstance, RuntimeFolderIsPrivate) {
    testsupport::TempDir runtime;
    const std::string folder = runtime.str() + "/tandrel-1.2";
    SingleInstance instance(QString::fromStdString(folder));
    ASSERT_TRUE(instance.becomeFirst());
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(SingleInstance, RequestsSurviveTheTrip) {
    for (const ConsoleRequest& r :
         {ConsoleRequest{1025, {}}, ConsoleRequest{1026, {}},
          ConsoleRequest{1025, QString::fromUtf8("ftp://j\xC3\xB6rg@h\xC3\xA9.example/a b/")}}) {
        EXPECT_EQ(tandrel::launcher::decodeRequest(tandrel::launcher::encodeRequest(r)), r);
    }
    EXPECT_FALSE(tandrel::launcher::decodeRequest("1027\n"));
    EXPECT_FALSE(tandrel::launcher::decodeRequest("hello\n"));
}

} // namespace
