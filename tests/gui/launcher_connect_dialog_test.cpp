// The connect dialog: its checks, the hand-over it writes, and the records it loads.
#include "launcher/ConnectDialog.h"
#include "launcher_fixtures.h"
#include "ui_ConnectDialog.h"

#include <QLineEdit>
#include <QTest>

using launchertest::LauncherEnv;
using launchertest::Recorder;
using tandrel::launcher::ConnectDialog;

namespace {

struct CheckCase {
    QString port;
    QString host;
    QString message;     // empty: accepted
    std::string written; // the port as the hand-over carries it
};

const CheckCase kChecks[] = {
    {"21", "ftp.example.org", "", "21"},
    {"0", "h", "", "0"},
    {"65535", "h", "", "65535"},
    {"00021", "h", "", "21"},
    {" 2121 ", "h", "", "2121"},
    {"65536", "h", "Invalid port number.", ""},
    {"-1", "h", "Invalid port number.", ""},
    {"2l", "h", "Invalid port number.", ""},
    {"", "h", "Invalid port number.", ""},
    {"21", "   ", "Invalid host name.", ""},
    {"21", "", "Invalid host name.", ""},
    // The port is judged first.
    {"x", "", "Invalid port number.", ""},
    // Blanks around a host are the user's; they travel as typed.
    {"21", " spaced.example ", "", "21"},
    // So does an IPv6 address, bare or in brackets (the session takes the brackets off).
    {"21", "::1", "", "21"},
    {"2121", "[2001:db8::5]", "", "2121"},
};

TEST(ConnectDialog, ChecksTheBoxesAndHandsOverWhatWasTyped) {
    for (const CheckCase& c : kChecks) {
        const std::string label = QString(c.port + " | " + c.host).toStdString();
        LauncherEnv env;
        Recorder recorder;
        ConnectDialog dialog;
        dialog.popUp();
        dialog.ui().hostBox->setEditText(c.host);
        dialog.ui().portBox->setText(c.port);
        dialog.ui().userCombo->setEditText("ann");
        dialog.ui().passwordEdit->setText("pw");
        dialog.ui().initDirEdit->setText("/in/");
        dialog.connectClicked();

        if (!c.message.isEmpty()) {
            EXPECT_EQ(recorder.errors, std::vector<QString>{c.message}) << label;
            EXPECT_TRUE(dialog.isVisible()) << label;
            EXPECT_EQ(env.handOver("Host"), "") << label;
            launchertest::settle(100);
            EXPECT_TRUE(env.coreStarts().empty()) << label;
            continue;
        }
        EXPECT_TRUE(recorder.errors.empty()) << label;
        EXPECT_FALSE(dialog.isVisible()) << label;
        EXPECT_TRUE(dialog.ui().connectButton->isEnabled()) << label;
        EXPECT_EQ(env.plainHandOver("Host"), c.host.toStdString()) << label;
        EXPECT_EQ(env.plainHandOver("Port"), c.written) << label;
        EXPECT_EQ(env.plainHandOver("Username"), "ann") << label;
        EXPECT_EQ(env.plainHandOver("Password"), "pw") << label;
        EXPECT_EQ(env.plainHandOver("InitialDir"), "/in/") << label;
        EXPECT_TRUE(launchertest::waitUntil([&] { return env.coreStarts().size() == 1; })) << label;
        EXPECT_EQ(env.coreStarts(), std::vector<std::string>{"START"}) << label;
        EXPECT_EQ(recorder.ends, 0) << label << ": stays resident unless told otherwise";
    }
}

TEST(ConnectDialog, ASessionProgramThatWontStartIsReportedAndNothingIsLeftBehind) {
    LauncherEnv env;
    Recorder recorder;
    std::filesystem::remove(env.binDir() + "/tandrel-core");
    env.reg().writeInt(tandrel::kRootKey, "stayResident", 0);
    env.reg().writeString(tandrel::kConnectKey, "File", "/stale/link.tlk");
    ConnectDialog dialog;
    dialog.popUp();
    dialog.ui().hostBox->setEditText("h.example");
    dialog.connectClicked();

    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_TRUE(recorder.errors[0].startsWith("The session program could not be started"))
        << recorder.errors[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ui().hostBox->isEnabled());
    EXPECT_EQ(recorder.ends, 0);
    // A later session program (started by "New session") must not find this connection.
    for (const char* name : {"Host", "Port", "Username", "Password", "initialDir", "File"})
        EXPECT_EQ(env.handOver(name), "") << name;
}

TEST(ConnectDialog, NotStayingResidentEndsAfterConnectAndCancelButNotOnClose) {
    struct Case {
        const char* name;
        std::function<void(ConnectDialog&)> act;
        int ends;
    };
    const Case cases[] = {
        {"connect", [](ConnectDialog& d) { d.connectClicked(); }, 1},
        {"cancel", [](ConnectDialog& d) { d.cancelClicked(); }, 1},
        {"escape", [](ConnectDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1},
        {"close button", [](ConnectDialog& d) { d.close(); }, 0},
    };
    for (const Case& c : cases) {
        LauncherEnv env;
        Recorder recorder;
        env.reg().writeInt(tandrel::kRootKey, "stayResident", 0);
        ConnectDialog dialog;
        dialog.popUp();
        dialog.ui().hostBox->setEditText("h.example");
        c.act(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(recorder.ends, c.ends) << c.name;
    }
}

TEST(ConnectDialog, LoadsAKnownHostWithItsAccounts) {
    LauncherEnv env;
    Recorder recorder;
    env.addHost("acct.example", "2121", "stored", "storedpw", "/home/ann/");
    env.addAccount("acct.example", 1, "ann", "annpw");
    env.addAccount("acct.example", 2, "bob", "bobpw");
    ConnectDialog dialog;
    dialog.popUp();
    auto& ui = dialog.ui();

    ui.hostBox->setEditText("acct.example");
    dialog.hostBoxExit();
    EXPECT_EQ(ui.portBox->text(), "2121");
    EXPECT_EQ(ui.initDirEdit->text(), "/home/ann/");
    EXPECT_EQ(ui.userCombo->currentText(), "ann");
    EXPECT_EQ(ui.passwordEdit->text(), "annpw");
    EXPECT_EQ(ui.userCombo->count(), 2);
    EXPECT_TRUE(ui.personalLoginRadio->isChecked());

    ui.userCombo->setCurrentIndex(1);
    EXPECT_EQ(ui.passwordEdit->text(), "bobpw");
    ui.userCombo->setEditText("carol");
    EXPECT_EQ(ui.passwordEdit->text(), "");

    // Leaving the box again with the same host keeps what the user changed.
    ui.portBox->setText("2222");
    dialog.hostBoxExit();
    EXPECT_EQ(ui.portBox->text(), "2222");

    // An IPv6 address typed in brackets finds the record filed under the bare address.
    env.addHost("::1", "2100", "six", "sixpw", "/six/");
    ui.hostBox->setEditText("[::1]");
    dialog.hostBoxExit();
    EXPECT_EQ(ui.portBox->text(), "2100");
    EXPECT_EQ(ui.initDirEdit->text(), "/six/");
    EXPECT_TRUE(ui.personalLoginRadio->isChecked());

    // An unknown host gets the anonymous defaults, every time the box is left.
    ui.hostBox->setEditText("new.example");
    dialog.hostBoxExit();
    EXPECT_TRUE(ui.anonymousLoginRadio->isChecked());
    EXPECT_EQ(ui.portBox->text(), "21");
    EXPECT_EQ(ui.userCombo->currentText(), "anonymous");
    EXPECT_EQ(ui.passwordEdit->text(), tandrel::launcher::kDefaultAnonymousPassword);
    EXPECT_EQ(ui.initDirEdit->text(), "/");
    ui.portBox->setText("99");
    dialog.hostBoxExit();
    EXPECT_EQ(ui.portBox->text(), "21");
}

TEST(ConnectDialog, CompletesTypedHostNamesButNotWhileDeleting) {
    LauncherEnv env;
    ConnectDialog dialog;
    dialog.setHostList({"alpha1", "alpha2", "Beta"});
    dialog.popUp();
    QComboBox* box = dialog.ui().hostBox;
    QLineEdit* edit = box->lineEdit();

    QTest::keyClicks(box, "al");
    EXPECT_EQ(box->currentText(), "alpha1");
    EXPECT_EQ(edit->selectedText(), "pha1");

    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->currentText(), "al");

    edit->clear();
    QTest::keyClicks(box, "b");
    EXPECT_EQ(box->currentText(), "b") << "completion is case-sensitive";

    // The drop-down list is the known hosts and leaves the typed text alone.
    edit->setText("typed");
    dialog.hostBoxDropDown();
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), "typed");
}

} // namespace

// The protocol choice: a port that was the old protocol's own follows the new one, a port the
// user typed stays; Connect hands the choice over, and a known host shows its own.
TEST(ConnectDialog, TheProtocolChoiceCarriesItsPortAndIsHandedOver) {
    LauncherEnv env;
    Recorder recorder;
    ConnectDialog dialog;
    dialog.popUp();
    auto& ui = dialog.ui();
    ui.hostBox->setEditText("ssh.example");
    ASSERT_EQ(ui.protocolCombo->currentText(), "FTP");
    ui.protocolCombo->setCurrentIndex(ui.protocolCombo->findText("SFTP"));
    EXPECT_EQ(ui.portBox->text(), "22");
    ui.protocolCombo->setCurrentIndex(ui.protocolCombo->findText("FTP over TLS"));
    EXPECT_EQ(ui.portBox->text(), "21");
    ui.portBox->setText("2222");
    ui.protocolCombo->setCurrentIndex(ui.protocolCombo->findText("SFTP"));
    EXPECT_EQ(ui.portBox->text(), "2222");
    dialog.connectClicked();
    EXPECT_EQ(env.handOver("Protocol"), "sftp");
    EXPECT_EQ(env.plainHandOver("Port"), "2222");

    env.addHost("sftp.example", "22", "ann", "pw", "/");
    env.reg().writeInt(tandrel::hostKey("sftp.example"), "Protocol", tandrel::Protocol::Sftp);
    env.addHost("tls.example", "21", "ann", "pw", "/");
    env.reg().writeInt(tandrel::hostKey("tls.example"), "Encryption",
                       tandrel::Encryption::Required);
    for (const auto& [host, shown] :
         {std::pair{"sftp.example", "SFTP"}, std::pair{"tls.example", "FTP over TLS"},
          std::pair{"new.example", "FTP"}}) {
        ui.hostBox->setEditText(host);
        dialog.hostBoxExit();
        EXPECT_EQ(ui.protocolCombo->currentText(), shown) << host;
    }
    EXPECT_EQ(ui.portBox->text(), "21");
}
