// Saved passwords and the desktop's keyring, each test in a session of its own made by
// private-session.sh: InKeyring.* with gnome-keyring's Secret Service on a private bus,
// RefusingKeyring.* with one that can't ask the user, KeyringPrompt.* with that one and with
// one whose prompt nobody answers, WithoutKeyring.* on a bus without one and without any bus.
#include "core/window/HandOver.h"
#include "launcher/SessionStart.h"
#include "launcher/SettingsActions.h"
#include "launcher/SiteLinks.h"
#include "platform/registry/Registry.h"
#include "qtplatform/keyring/DesktopKeyring.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Registry;
using testsupport::runCommand;

namespace {

const std::string kConnect(tandrel::kConnectKey);

// What another program's start makes of `host` (see keyring_peer.cpp).
std::string peer(const std::string& host) {
    std::string out;
    EXPECT_EQ(runCommand(std::string(KEYRING_PEER) + " '" + host + "'", &out), 0);
    return out;
}

// The keyring entry as the desktop's own tool finds it: the program's entries are apart from
// every other program's and named by user, host and port.
std::string secretToolLookup(const std::string& entry) {
    std::string out;
    runCommand("secret-tool lookup server tandrel user '" + entry + "' 2>/dev/null", &out);
    return out;
}

// Every byte the settings store has on disk: the database, its journal and its shared memory.
std::string settingsFileBytes(const fs::path& dir) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("registry.sqlite"))
            all += testsupport::readFile(entry.path());
    return all;
}

tandrel::ThostInfo record(const std::string& host, int port, const std::string& user,
                          const std::string& password) {
    tandrel::ThostInfo info;
    info.host = host;
    info.port = port;
    info.username = user;
    info.password = password;
    info.savePasswords = true;
    return info;
}

void writeScrambledRecord(Registry& reg, const std::string& host, const std::string& port,
                          const std::string& user, const std::string& password) {
    const std::string key = kConnect + "\\" + host;
    reg.writeString(key, "host", tandrel::scrambleText(host));
    reg.writeString(key, "port", tandrel::scrambleText(port));
    reg.writeString(key, "username", tandrel::scrambleText(user));
    reg.writeString(key, "password", tandrel::scrambleText(password));
}

TEST(InKeyring, SavedPasswordIsReadByAnotherProcessAndNeverReachesTheSettingsFile) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    const auto ann = record("files.example", 2121, "ann", "Ann-pw-7f3K9q");
    const auto bob = record("files.example", 2121, "bob", "Bob-pw-Qx81Zz");
    tandrel::saveHostInfoToReg(ann);
    tandrel::registerAccount(ann);
    tandrel::registerAccount(bob);
    keyring.waitForPending();

    EXPECT_EQ(peer("files.example"), "keyring\n"
                                     "record:Ann-pw-7f3K9q\n"
                                     "account:ann:Ann-pw-7f3K9q\n"
                                     "account:bob:Bob-pw-Qx81Zz\n");
    EXPECT_EQ(secretToolLookup("ann@files.example:2121"), "Ann-pw-7f3K9q");
    EXPECT_EQ(secretToolLookup("bob@files.example:2121"), "Bob-pw-Qx81Zz");

    Registry reg;
    for (const char* key : {"files.example", "files.example\\|1|", "files.example\\|2|"})
        EXPECT_EQ(reg.readString(kConnect + "\\" + key, "password"), "") << key;
    const std::string onDisk = settingsFileBytes(temp.dir());
    ASSERT_NE(onDisk.find("files.example"), std::string::npos); // the right files were read
    for (const std::string& pw : {ann.password, bob.password}) {
        EXPECT_EQ(onDisk.find(pw), std::string::npos) << pw;
        EXPECT_EQ(onDisk.find(tandrel::scrambleText(pw)), std::string::npos) << pw;
    }
}

// The keyring works on a thread of its own: neither the engine's thread nor the window's waits
// for it, and the window need not even handle its events for the password to arrive.
TEST(InKeyring, ARecordSavedOnAnEngineThreadReachesTheKeyringWithoutTheWindowThread) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    std::thread engine(
        [] { tandrel::saveHostInfoToReg(record("eng.example", 21, "fay", "Fay-pw")); });
    engine.join();
    std::string kept;
    for (int i = 0; i < 50 && kept.empty(); ++i) {
        kept = secretToolLookup("fay@eng.example:21");
        if (kept.empty())
            QThread::msleep(100);
    }
    EXPECT_EQ(kept, "Fay-pw");
    keyring.waitForPending();
    EXPECT_EQ(Registry().readString(kConnect + "\\eng.example", "password"), "");
}

TEST(InKeyring, AStartMovesScrambledPasswordsIntoTheKeyringOnce) {
    testsupport::TempRegistry temp;
    {
        Registry reg;
        writeScrambledRecord(reg, "old.example", "21", "cy", "Cy-old-pw");
        reg.writeString(kConnect + "\\old.example\\|1|", "username", tandrel::scrambleText("dee"));
        reg.writeString(kConnect + "\\old.example\\|1|", "password",
                        tandrel::scrambleText("Dee-old-pw"));
    }
    const std::string expected = "keyring\nrecord:Cy-old-pw\naccount:dee:Dee-old-pw\n";
    EXPECT_EQ(peer("old.example"), expected);
    Registry reg;
    EXPECT_EQ(reg.readString(kConnect + "\\old.example", "password"), "");
    EXPECT_EQ(reg.readString(kConnect + "\\old.example\\|1|", "password"), "");
    EXPECT_EQ(secretToolLookup("cy@old.example:21"), "Cy-old-pw");
    EXPECT_EQ(secretToolLookup("dee@old.example:21"), "Dee-old-pw");
    // Nor do the old values linger in the file's free space or its log.
    const std::string onDisk = settingsFileBytes(temp.dir());
    ASSERT_NE(onDisk.find("old.example"), std::string::npos);
    for (const char* pw : {"Cy-old-pw", "Dee-old-pw"})
        EXPECT_EQ(onDisk.find(tandrel::scrambleText(pw)), std::string::npos) << pw;

    // The next start finds nothing left to move, and the passwords are still found.
    EXPECT_EQ(peer("old.example"), expected);
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    const auto again = tandrel::moveScrambledPasswords(*tandrel::passwordKeeper());
    EXPECT_EQ(again.moved + again.failed, 0);
}

TEST(InKeyring, LinkFilesKeepTheScrambledPasswordAndForgettingEmptiesTheKeyring) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    tandrel::saveHostInfoToReg(record("link.example", 990, "eve", "Eve-pw-3"));
    keyring.waitForPending();

    const fs::path file = temp.dir() / "site.tlk";
    ASSERT_EQ(tandrel::launcher::writeSiteLinkFile(QString::fromStdString(file.string()),
                                                   QStringLiteral("link.example")),
              QString());
    EXPECT_EQ(testsupport::readFile(file),
              tandrel::scrambleText("link.example") + "\r\n" + tandrel::scrambleText("990") +
                  "\r\n" + tandrel::scrambleText("eve") + "\r\n" +
                  tandrel::scrambleText("Eve-pw-3") + "\r\n" + tandrel::scrambleText("/") + "\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(tandrel::launcher::clearSavedPasswords(), 1);
    EXPECT_EQ(secretToolLookup("eve@link.example:990"), "");
    EXPECT_EQ(peer("link.example"), "keyring\nrecord:\n");
}

TEST(InKeyring, ATypedPasswordGoesToTheSessionThroughTheKeyringNotTheSettingsFile) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    const std::string typed = "Typed-pw-5Rk";
    tandrel::launcher::writePlainHandOver({QStringLiteral("files.example"), QStringLiteral("21"),
                                           QStringLiteral("ann"), QString::fromStdString(typed),
                                           QStringLiteral("/pub"), QString()});
    EXPECT_EQ(secretToolLookup("session@hand-over:0"), typed);
    Registry reg;
    EXPECT_EQ(reg.readString(kConnect, "Password"), "");
    const std::string waiting = settingsFileBytes(temp.dir());
    ASSERT_NE(waiting.find("PasswordInKeyring"), std::string::npos); // the right files
    EXPECT_EQ(waiting.find(tandrel::scrambleText(typed)), std::string::npos);

    const tandrel::HandOver h = tandrel::readHandOver(reg);
    ASSERT_FALSE(h.halt) << h.haltReason;
    EXPECT_EQ(h.info.username, "ann");
    EXPECT_EQ(h.info.password, typed);
    // Taken out of the keyring at once (the login does not wait for that).
    keyring.waitForPending();
    EXPECT_EQ(secretToolLookup("session@hand-over:0"), "");
    EXPECT_EQ(reg.readString(kConnect, "PasswordInKeyring"), "");
}

// A Secret Service that is there but refuses every call (its keyring stays locked): passwords
// stay scrambled in the settings, as without one, and nothing is lost.
TEST(RefusingKeyring, PasswordsStayScrambledInTheSettings) {
    testsupport::TempRegistry temp;
    {
        Registry reg;
        writeScrambledRecord(reg, "old.example", "21", "cy", "Cy-old-pw");
    }
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    tandrel::saveHostInfoToReg(record("new.example", 21, "ann", "Ann-new-pw"));
    keyring.waitForPending();

    Registry reg;
    EXPECT_EQ(reg.readString(kConnect + "\\new.example", "password"),
              tandrel::scrambleText("Ann-new-pw"));
    EXPECT_EQ(reg.readString(kConnect + "\\old.example", "password"),
              tandrel::scrambleText("Cy-old-pw"));
    EXPECT_EQ(peer("new.example"), "keyring\nrecord:Ann-new-pw\n");
    EXPECT_EQ(peer("old.example"), "keyring\nrecord:Cy-old-pw\n");
}

// The keyring can keep nothing before the user answered its prompt (to unlock it, or to make
// it), and the user has not. A session the launcher starts logs in with the password the
// hand-over carries and shows its window at once; the passwords saved before the keyring was
// there move into it in the background.
TEST(KeyringPrompt, ASessionLogsInAndShowsItsWindowWithoutWaitingForTheKeyring) {
    testsupport::TempRegistry temp;
    temp.seed({{"connection_timeout", 5}});
    testsupport::PyFtpServer server;
    {
        Registry reg;
        writeScrambledRecord(reg, "old.example", "21", "cy", "Cy-old-pw");
        // The hand-over as the launcher leaves it when the keyring did not take the password.
        reg.writeString(kConnect, "Host", tandrel::scrambleText(server.host()));
        reg.writeString(kConnect, "Port", tandrel::scrambleText(std::to_string(server.port())));
        reg.writeString(kConnect, "Username", tandrel::scrambleText(server.user()));
        reg.writeString(kConnect, "Password", tandrel::scrambleText(server.password()));
        reg.writeString(kConnect, "InitialDir", tandrel::scrambleText("/"));
    }
    testsupport::TempDir work;
    const std::string marks = work.str() + "/marks.txt";
    const std::string pidFile = work.str() + "/pid";
    const auto begin = std::chrono::steady_clock::now();
    runCommand("TANDREL_START_MARKS=1 TANDREL_NO_MODAL=1 " +
               testsupport::programPath("tandrel-core") + " START >/dev/null 2>" + marks +
               " & echo $! >" + pidFile);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    bool loggedIn = false, shown = false;
    while (!(loggedIn && shown) && std::chrono::steady_clock::now() - begin < 15s) {
        std::this_thread::sleep_for(50ms);
        loggedIn = server.log().find("logged in") != std::string::npos;
        shown = testsupport::readFile(marks).find("start-mark window-painted") != std::string::npos;
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(loggedIn) << server.log();
    EXPECT_TRUE(shown) << testsupport::readFile(marks);
    // An unanswered prompt holds a keyring call for about 25 s.
    EXPECT_LT(took, 10s);
    // The hand-over was taken, and the password saved before stays where it was.
    Registry reg;
    EXPECT_EQ(reg.readString(kConnect, "Password"), "");
    EXPECT_EQ(reg.readString(kConnect + "\\old.example", "password"),
              tandrel::scrambleText("Cy-old-pw"));
}

// The connect dialog's typed password goes to the session through the slot when the keyring
// does not take it within moments; the launcher does not wait for the prompt either.
TEST(KeyringPrompt, TheLauncherHandsATypedPasswordOverWithoutWaitingForTheKeyring) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_TRUE(keyring.active());
    const std::string typed = "Typed-pw-8Wq";
    const auto begin = std::chrono::steady_clock::now();
    tandrel::launcher::writePlainHandOver({QStringLiteral("files.example"), QStringLiteral("21"),
                                           QStringLiteral("ann"), QString::fromStdString(typed),
                                           QStringLiteral("/pub"), QString()});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    Registry reg;
    EXPECT_EQ(reg.readString(kConnect, "Password"), tandrel::scrambleText(typed));
    EXPECT_EQ(reg.readString(kConnect, "PasswordInKeyring"), "");
    const tandrel::HandOver h = tandrel::readHandOver(reg);
    ASSERT_FALSE(h.halt) << h.haltReason;
    EXPECT_EQ(h.info.password, typed);
}

// Run twice: on a bus without a Secret Service, and with no bus at all.
TEST(WithoutKeyring, PasswordsStayScrambledInTheSettingsAndAreReadBack) {
    testsupport::TempRegistry temp;
    const tandrel::KeyringSession keyring;
    ASSERT_FALSE(keyring.active());
    {
        Registry reg;
        writeScrambledRecord(reg, "old.example", "21", "cy", "Cy-old-pw");
    }
    tandrel::saveHostInfoToReg(record("new.example", 21, "ann", "Ann-new-pw"));

    Registry reg;
    EXPECT_EQ(reg.readString(kConnect + "\\new.example", "password"),
              tandrel::scrambleText("Ann-new-pw"));
    EXPECT_EQ(peer("new.example"), "tree\nrecord:Ann-new-pw\n");
    EXPECT_EQ(peer("old.example"), "tree\nrecord:Cy-old-pw\n");
    EXPECT_EQ(reg.readString(kConnect + "\\old.example", "password"),
              tandrel::scrambleText("Cy-old-pw"));
}

} // namespace
