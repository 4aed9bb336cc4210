// Connection details in copied text, and the monitor that fills the connect dialog with them.
#include "launcher/ClipboardParse.h"
#include "launcher/ConnectDialog.h"
#include "launcher/LauncherWindow.h"
#include "launcher_fixtures.h"
#include "ui_ConnectDialog.h"

#include <QClipboard>
#include <QGuiApplication>

using tandrel::ConnectProtocol;
using tandrel::launcher::advert1Trailers;
using tandrel::launcher::advert2Trailer;
using tandrel::launcher::ConnectFields;

namespace {

const QString kAnonymous = QString::fromLatin1(tandrel::launcher::kDefaultAnonymousPassword);

struct ParseCase {
    const char* name;
    QString text;
    std::optional<ConnectFields> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ClipboardParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ClipboardParsing, FindsTheFieldsOrNothing) {
    const ParseCase& c = GetParam();
    const auto got = tandrel::launcher::parseClipboardText(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got)
        return;
    EXPECT_EQ(got->host, c.expected->host) << c.name;
    EXPECT_EQ(got->port, c.expected->port) << c.name;
    EXPECT_EQ(got->username, c.expected->username) << c.name;
    EXPECT_EQ(got->password, c.expected->password) << c.name;
    EXPECT_EQ(got->folder, c.expected->folder) << c.name;
    EXPECT_EQ(got->protocol, c.expected->protocol) << c.name;
}

// Advert lines as IRC clients paste them: a fixed-width label before each value, a separator
// after it.
QString advert1(const QString& trailer) {
    return QStringLiteral("[FTP] Server address: ftp.example.org, Port: 2121, Login: bob, "
                          "Password: s3cret. ") +
           trailer;
}

const ParseCase kParseCases[] = {
    {"advert 1, first trailer", advert1(advert1Trailers()[0]),
     ConnectFields{"ftp.example.org", "2121", "bob", "s3cret", std::nullopt, std::nullopt}},
    {"advert 1, second trailer", advert1(advert1Trailers()[1]),
     ConnectFields{"ftp.example.org", "2121", "bob", "s3cret", std::nullopt, std::nullopt}},
    {"advert 1, third trailer", advert1(advert1Trailers()[2]),
     ConnectFields{"ftp.example.org", "2121", "bob", "s3cret", std::nullopt, std::nullopt}},
    {"advert 2",
     QStringLiteral("Site:files.example.net, Port = 21, Login = guest, Password = open! ") +
         advert2Trailer(),
     ConnectFields{"files.example.net", "21", "guest", "open", std::nullopt, std::nullopt}},
    {"address with user, password, port and a file",
     QStringLiteral("ftp://ann:pw@host.example:2121/pub/music/song.mp3"),
     ConnectFields{"host.example", "2121", "ann", "pw", QStringLiteral("/pub/music/"),
                   ConnectProtocol::Ftp}},
    {"address with only a host", QStringLiteral("ftp://host.example"),
     ConnectFields{"host.example", "21", "anonymous", kAnonymous, QString(), ConnectProtocol::Ftp}},
    {"path ending in a slash is taken whole", QStringLiteral("ftp://h/a/b/"),
     ConnectFields{"h", "21", "anonymous", kAnonymous, QStringLiteral("/a/b/"),
                   ConnectProtocol::Ftp}},
    {"one component after the host", QStringLiteral("ftp://h/readme"),
     ConnectFields{"h", "21", "anonymous", kAnonymous, QStringLiteral("/"), ConnectProtocol::Ftp}},
    {"prefix in upper case, host keeps its case", QStringLiteral("FTP://User@Host.Example/"),
     ConnectFields{"Host.Example", "21", "User", "", QStringLiteral("/"), ConnectProtocol::Ftp}},
    {"password with @ splits at the first @", QStringLiteral("ftp://u:p@ss@h/"),
     ConnectFields{"ss@h", "21", "u", "p", QStringLiteral("/"), ConnectProtocol::Ftp}},
    {"IPv6 address in brackets with a port", QStringLiteral("ftp://ann:pw@[::1]:2121/pub/"),
     ConnectFields{"::1", "2121", "ann", "pw", QStringLiteral("/pub/"), ConnectProtocol::Ftp}},
    {"IPv6 address in brackets without a port", QStringLiteral("ftp://[2001:db8::7]/"),
     ConnectFields{"2001:db8::7", "21", "anonymous", kAnonymous, QStringLiteral("/"),
                   ConnectProtocol::Ftp}},
    {"escapes are not decoded", QStringLiteral("ftp://h/a%20b/"),
     ConnectFields{"h", "21", "anonymous", kAnonymous, QStringLiteral("/a%20b/"),
                   ConnectProtocol::Ftp}},
    {"SFTP address: port 22 unless it names one", QStringLiteral("sftp://ann@files.example/srv/x"),
     ConnectFields{"files.example", "22", "ann", "", QStringLiteral("/srv/"),
                   ConnectProtocol::Sftp}},
    {"SFTP address with a port, any case", QStringLiteral("SFTP://ann:pw@[::1]:2222/"),
     ConnectFields{"::1", "2222", "ann", "pw", QStringLiteral("/"), ConnectProtocol::Sftp}},
    {"an ftps address is not taken for FTP", QStringLiteral("ftps://h/"), std::nullopt},
    {"a web address", QStringLiteral("https://example.org/"), std::nullopt},
    {"plain words", QStringLiteral("meet you at ftp://later"), std::nullopt},
    {"a trailer in the wrong case", QStringLiteral("x ") + advert1Trailers()[2].toUpper(),
     std::nullopt},
    {"only part of a trailer", advert2Trailer().mid(1), std::nullopt},
    {"empty", QString(), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardParsing, ::testing::ValuesIn(kParseCases));

TEST(ClipboardLine, TakesTheFirstLineThatIsNotBlank) {
    using tandrel::launcher::clipboardLine;
    EXPECT_EQ(clipboardLine("\n  \r\nftp://h/x/\r\nsecond"), "ftp://h/x/");
    EXPECT_EQ(clipboardLine("ftp://h/"), "ftp://h/");
    EXPECT_EQ(clipboardLine(" \n\t"), "");
}

class ClipboardMonitor : public ::testing::Test {
protected:
    void startLauncher() {
        form = std::make_unique<tandrel::launcher::LauncherWindow>(QStringList{"/BOOT"},
                                                                   env.consoleFolder());
        form->finishStartup();
        ASSERT_FALSE(dialog().isVisible());
    }
    tandrel::launcher::ConnectDialog& dialog() { return *form->connectDialog(); }
    void copy(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        launchertest::settle(50);
    }

    launchertest::LauncherEnv env;
    launchertest::Recorder recorder;
    std::unique_ptr<tandrel::launcher::LauncherWindow> form;
};

TEST_F(ClipboardMonitor, FillsTheDialogOnceForTheSameTextTwice) {
    startLauncher();
    copy("ftp://ann:pw@host.example:2121/pub/file.txt\n");
    ASSERT_TRUE(dialog().isVisible());
    auto& ui = dialog().ui();
    EXPECT_EQ(ui.hostBox->currentText(), "host.example");
    EXPECT_EQ(ui.portBox->text(), "2121");
    EXPECT_EQ(ui.userCombo->currentText(), "ann");
    EXPECT_EQ(ui.passwordEdit->text(), "pw");
    EXPECT_EQ(ui.initDirEdit->text(), "/pub/");

    dialog().hide();
    ui.hostBox->setEditText("changed by the user");
    copy("ftp://ann:pw@host.example:2121/pub/file.txt\n");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(ui.hostBox->currentText(), "changed by the user");

    copy("nothing to connect to");
    EXPECT_FALSE(dialog().isVisible());
    // Another text in between makes the first one new again.
    copy("ftp://ann:pw@host.example:2121/pub/file.txt");
    EXPECT_TRUE(dialog().isVisible());
}

TEST_F(ClipboardMonitor, AdvertLeavesTheFolderBoxAlone) {
    startLauncher();
    dialog().ui().initDirEdit->setText("/kept/");
    copy(advert1(advert1Trailers()[0]));
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().ui().hostBox->currentText(), "ftp.example.org");
    EXPECT_EQ(dialog().ui().passwordEdit->text(), "s3cret");
    EXPECT_EQ(dialog().ui().initDirEdit->text(), "/kept/");
}

TEST_F(ClipboardMonitor, SwitchedOffOrBeforeStartUpNothingHappens) {
    form = std::make_unique<tandrel::launcher::LauncherWindow>(QStringList{"/BOOT"},
                                                               env.consoleFolder());
    copy("ftp://early.example/");
    EXPECT_FALSE(dialog().isVisible());

    env.reg().writeInt(tandrel::kRootKey, "clipboardmonitor", 0);
    form->finishStartup();
    copy("ftp://off.example/");
    EXPECT_FALSE(dialog().isVisible());

    // The settings dialog switches it on while the launcher runs.
    form->setClipboardMonitor(true);
    copy("ftp://on.example/");
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().ui().hostBox->currentText(), "on.example");
}

// A filled-in dialog keeps its values when the user leaves the host box: the stored record of
// the host must not replace what was just copied.
TEST_F(ClipboardMonitor, LeavingTheHostBoxKeepsTheCopiedAccount) {
    env.addHost("known.example", "21", "stored", "storedpw", "/stored/");
    startLauncher();
    copy("ftp://copied:cpw@known.example/dir/");
    ASSERT_TRUE(dialog().isVisible());
    dialog().hostBoxExit();
    EXPECT_EQ(dialog().ui().userCombo->currentText(), "copied");
    EXPECT_EQ(dialog().ui().passwordEdit->text(), "cpw");
    EXPECT_EQ(dialog().ui().initDirEdit->text(), "/dir/");
}

} // namespace
