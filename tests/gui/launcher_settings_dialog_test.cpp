// The settings dialog against a settings tree: what it loads, the checks it makes before
// saving (messages, tab and focus), what it writes, the boxes that act at once, and the
// keep-alive command box.
#include "launcher/ConnectDialog.h"
#include "launcher/KeepAliveCommandDialog.h"
#include "launcher/LauncherWindow.h"
#include "launcher/SettingsDialog.h"
#include "launcher/SettingsWidgets.h"
#include "launcher_fixtures.h"
#include "shared/DesktopSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <sys/stat.h>

using launchertest::LauncherEnv;
using tandrel::launcher::SettingsDialog;
namespace fs = std::filesystem;

namespace {

// Built once as std::string because the registry helpers take strings, and because tests append
// "\\host" style subkeys to them.
const std::string kRoot(tandrel::kRootKey);
const std::string kStayAlive(tandrel::kStayAliveKey);

// One settings dialog on a prepared tree. Members are built in declaration order, so setup has run
// and the message hooks are in place before the form is constructed, and the form is destroyed
// first.
struct Dialog {
    LauncherEnv env;
    launchertest::Recorder recorder;
    SettingsDialog form;
    // Every yes/no question the form asks, in order; answerYes is the scripted reply to each of
    // them.
    std::vector<QString> questions;
    bool answerYes = true;
    // What both file choosers return. An empty value plays a cancelled chooser, which the sound
    // test relies on to leave a row unchanged.
    QString fileToChoose;

    // Replaces the form's modal questions and file choosers with scripted answers, so no test
    // blocks waiting for a user.
    Dialog() {
        form.services().askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answerYes;
        };
        form.services().chooseOpenFile = [this](QWidget*, const QString&) { return fileToChoose; };
        form.services().chooseSaveFile = [this](QWidget*, const QString&, const QString&) {
            return fileToChoose;
        };
    }
    platform::Registry& reg() { return env.reg(); }
    // Read a value straight from the root settings key, to check what OK, Cancel or an instant box
    // really wrote.
    std::int32_t number(const char* name) { return reg().readInt(kRoot, name); }
    std::string text(const char* name) { return reg().readString(kRoot, name); }
    // Each keep-alive row as "command/weight" from columns 0 and 1, for example "NOOP/2", so a
    // whole list compares as one QStringList.
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < form.keepAliveList->topLevelItemCount(); ++i)
            out << form.keepAliveList->topLevelItem(i)->text(0) + "/" +
                       form.keepAliveList->topLevelItem(i)->text(1);
        return out;
    }
    // Clears the selection first, so exactly the listed rows end up selected. Every index must be
    // an existing row.
    void select(std::initializer_list<int> rowsToSelect) {
        form.keepAliveList->clearSelection();
        for (int r : rowsToSelect)
            form.keepAliveList->topLevelItem(r)->setSelected(true);
    }
};

// Every value the dialog edits: what the tree holds before, how the control is changed, and
// what the tree holds after OK.
struct ValueCase {
    // The value name under the root key.
    const char* name;
    // Written to the tree before loading.
    std::int32_t in;
    // May be empty. The loop then skips it, and out checks what loading and saving alone make of
    // in, as with shexEnabled going from 2 to 0.
    std::function<void(SettingsDialog&)> change;
    // Expected after OK.
    std::int32_t out;
};

// Traced: ThreadCount 4 stepped up by 100 stops at the box's top, 20; login_retry_delay 5 stepped
// down by 10 stops at 1; " 65535 " and "+7" are read as 65535 and 7; NoopStyle 5 shows as
// circular, and choosing random order saves 0.
const ValueCase kIntegerCases[] = {
    {"savePasswords", 1, [](SettingsDialog& f) { f.savePasswordsCheck->setChecked(false); }, 0},
    {"showTipOfTheDay", 0, [](SettingsDialog& f) { f.showTipsCheck->setChecked(true); }, 1},
    {"shexEnabled", 2, {}, 0}, // any value but 1 is off
    {"autoupdate", 0, [](SettingsDialog& f) { f.periodicUpdateCheck->setChecked(true); }, 1},
    {"stayResident", 1, [](SettingsDialog& f) { f.stayResidentCheck->setChecked(false); }, 0},
    {"connection_attempts", 3, [](SettingsDialog& f) { f.connectAttemptsEdit->setText(" 65535 "); },
     65535},
    {"retry_timeout", 10, [](SettingsDialog& f) { f.connectRetryDelayEdit->stepBy(1); }, 11},
    {"connection_timeout", 30, [](SettingsDialog& f) { f.connectTimeoutEdit->setText("1"); }, 1},
    {"ThreadIdleTimeout", 60, [](SettingsDialog& f) { f.threadIdleTimeoutEdit->setText("600"); },
     600},
    {"ThreadCount", 4, [](SettingsDialog& f) { f.threadCountEdit->stepBy(100); }, 20},
    {"DefaultPassive", 1, {}, 1},
    {"login_attempts", 3, [](SettingsDialog& f) { f.loginAttemptsEdit->setText("+7"); }, 7},
    {"login_retry_delay", 5, [](SettingsDialog& f) { f.loginRetryDelayEdit->stepBy(-10); }, 1},
    {"AA-", 0, [](SettingsDialog& f) { f.soundsCheck->setChecked(true); }, 1},
    {"autoresume", 1, [](SettingsDialog& f) { f.autoResumeCheck->setChecked(false); }, 0},
    {"clipboardmonitor", 0, {}, 0},
    {"NoopStyle", 5, [](SettingsDialog& f) { f.randomOrderRadio->setChecked(true); }, 0},
    {"NoopInterval", 60, [](SettingsDialog& f) { f.noopIntervalEdit->setText("120"); }, 120},
};

// Every integer value goes through load, edit and OK, then a reload checks that the saved values
// show again.
TEST(SettingsDialog, LoadsAndSavesEveryValue) {
    Dialog d;
    for (const ValueCase& c : kIntegerCases)
        d.reg().writeInt(kRoot, c.name, c.in);
    d.reg().writeString(kRoot, "AA1", ""); // without AA1 no sound is shown: none was saved
    d.reg().writeString(kRoot, "AA2", "/sounds/done.wav");
    d.reg().writeString(kRoot, "AA6", "/sounds/error.wav");
    // loadSettings reports success; the checks below read the controls it filled.
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_TRUE(d.form.circularOrderRadio->isChecked()) << "NoopStyle 5 is the circular list";
    EXPECT_EQ(d.form.threadCountEdit->text(), "4");
    EXPECT_FALSE(d.form.uploadMenuCheck->isChecked());
    EXPECT_EQ(d.form.soundList->topLevelItem(0)->text(1), "/sounds/done.wav");  // AA2
    EXPECT_EQ(d.form.soundList->topLevelItem(6)->text(1), "/sounds/error.wav"); // AA6
    // The sound list follows the sounds value, which is 0 here, and is enabled again after reload
    // because the change turns it to 1.
    EXPECT_FALSE(d.form.soundList->isEnabled()) << "sounds are off";

    for (const ValueCase& c : kIntegerCases)
        if (c.change)
            c.change(d.form);
    // Sound rows are not numbered like the keys: row 0 is AA2, row 5 is AA1, row 6 is AA6, and row
    // 4 (see the sound test) is AA7.
    d.form.soundList->topLevelItem(5)->setText(1, "/sounds/fail.wav"); // "Download error"
    // Button1Click is OK: it saves, and no error may be reported for these values.
    d.form.Button1Click();
    EXPECT_TRUE(d.recorder.errors.empty()) << d.recorder.errors.front().toStdString();
    for (const ValueCase& c : kIntegerCases)
        EXPECT_EQ(d.number(c.name), c.out) << c.name;
    EXPECT_EQ(d.text("AA1"), "/sounds/fail.wav");
    EXPECT_EQ(d.text("AA2"), "/sounds/done.wav");
    // A sound event never given a file is still written, as an empty text.
    EXPECT_EQ(d.text("AA7"), "");
    EXPECT_EQ(d.text("AA6"), "/sounds/error.wav");

    // Reopening shows what was saved.
    ASSERT_TRUE(d.form.loadSettings());
    // The trimmed number is what was stored, so the reload shows no blanks.
    EXPECT_EQ(d.form.connectAttemptsEdit->text(), "65535");
    EXPECT_TRUE(d.form.randomOrderRadio->isChecked());
    EXPECT_TRUE(d.form.soundList->isEnabled());
}

// Loading fills in some absent values at once but leaves others for OK.
TEST(SettingsDialog, WritesTheDefaultsItOwnsAndReadsAbsentOptionalValuesAsOff) {
    Dialog d;
    d.reg().deleteValue(kRoot, "stayResident");
    d.reg().deleteValue(kRoot, "autoresume");
    // Removing the whole keep-alive tree makes loading rebuild it.
    d.reg().deleteTree(kStayAlive);
    ASSERT_TRUE(d.form.loadSettings());
    // stayResident is written back as 1 during loading, not on OK.
    EXPECT_EQ(d.number("stayResident"), 1);
    EXPECT_TRUE(d.form.stayResidentCheck->isChecked());
    EXPECT_FALSE(d.form.autoResumeCheck->isChecked());
    // The rebuilt keep-alive list holds one NOOP of weight 2, and that row is stored in the tree
    // at once as c1/w1.
    EXPECT_EQ(d.rows(), QStringList{"NOOP/2"});
    EXPECT_EQ(d.reg().readString(kStayAlive, "c1"), "NOOP");
    EXPECT_EQ(d.reg().readInt(kStayAlive, "w1"), 2);
    EXPECT_FALSE(d.reg().valueExists(kRoot, "autoresume")) << "the offer stays until OK";

    // A value the installer should have written is missing: the user is told, nothing shows.
    d.reg().deleteValue(kRoot, "ThreadCount");
    // popUp loads again. With ThreadCount gone it reports one error that names the value and never
    // shows the dialog.
    d.form.popUp();
    EXPECT_FALSE(d.form.isVisible());
    ASSERT_EQ(d.recorder.errors.size(), 1u);
    EXPECT_TRUE(d.recorder.errors[0].contains("ThreadCount"));
}

using tandrel::launcher::TNumberBox;

// Each range-checked box in the order the save checks run, with the message and tab of the first
// failure.
TEST(SettingsDialog, EveryRangeMessageInTheOrderOfTheChecks) {
    // box is a pointer to member so one loop can reach every box; limit is the highest value
    // accepted.
    struct Case {
        TNumberBox* SettingsDialog::*box;
        int limit;
        const char* message;
        const char* tab;
    };
    const Case cases[] = {
        {&SettingsDialog::connectAttemptsEdit, 65535,
         "Number of connection attempts are limited to a value between 1 and 65535.",
         "Connections"},
        {&SettingsDialog::connectRetryDelayEdit, 65535,
         "Delay time between logins is limited to a value between 1 and 65535 seconds.",
         "Connections"},
        {&SettingsDialog::connectTimeoutEdit, 65535,
         "Connection timeout is limited to a value between 1 and 65535 seconds.", "Connections"},
        {&SettingsDialog::threadIdleTimeoutEdit, 65535,
         "Idle timeout for threads is limited to a value between 1 and 65535 seconds.",
         "Connections"},
        {&SettingsDialog::threadCountEdit, 20,
         "Thread count is limited to a value between 1 and 20.", "Connections"},
        {&SettingsDialog::loginAttemptsEdit, 65535,
         "Number of login attempts is limited to a value between 1 and 65535 seconds.", "Logins"},
        {&SettingsDialog::loginRetryDelayEdit, 65535,
         "Delay time between login retries is limited to a value between 1 and 65535 seconds.",
         "Logins"},
        {&SettingsDialog::noopIntervalEdit, 65535,
         "Number of seconds between No-Operation commands is limited to a value between 1 and "
         "65535 seconds.",
         "Keep-Alive"},
    };
    Dialog d;
    // Shown so that focusWidget and the current tab reflect what the failed check selected.
    d.form.show();
    for (const Case& c : cases) {
        // Below the range, one above it (21 for the thread count), not a number, empty, and a
        // fraction: each must be refused.
        for (const QString& bad : {QString("0"), QString::number(c.limit + 1), QString("abc"),
                                  QString(""), QString("1.5")}) {
            // Reloaded for every try so wrong values from the previous try do not carry over.
            ASSERT_TRUE(d.form.loadSettings());
            // An unsaved change: tipBefore proves a failed save writes nothing, not even values
            // checked before the failure.
            d.form.showTipsCheck->setChecked(
                !d.form.showTipsCheck->isChecked()); // a change to lose
            // Starting on the first tab shows that the failing check itself switches to c.tab.
            d.form.pages->setCurrentIndex(0);
            (d.form.*c.box)->setText(bad);
            // Every later box is wrong too: only the first check speaks.
            bool later = false;
            // Sets every box after c.box to "0" while earlier boxes keep their loaded values. For
            // the third case the last five boxes get "0", so a second message would show if
            // checking went on.
            for (const Case& other : cases) {
                if (later)
                    (d.form.*other.box)->setText("0");
                later = later || other.box == c.box;
            }
            d.recorder.errors.clear();
            const std::int32_t tipBefore = d.number("showTipOfTheDay");
            // Returns false and reports exactly one message.
            EXPECT_FALSE(d.form.saveAllchanges());
            ASSERT_EQ(d.recorder.errors.size(), 1u);
            EXPECT_EQ(d.recorder.errors[0].toStdString(), c.message) << bad.toStdString();
            EXPECT_EQ(d.form.pages->tabText(d.form.pages->currentIndex()), c.tab);
            QWidget* focus = d.form.focusWidget();
            // The focus may land on a child of the box, such as its inner line edit.
            EXPECT_TRUE(focus == d.form.*c.box || (d.form.*c.box)->isAncestorOf(focus))
                << c.message;
            EXPECT_EQ(d.number("showTipOfTheDay"), tipBefore) << "nothing is written";
        }
        // Reload clears the zeros set in the later boxes, so only the limit is tested.
        ASSERT_TRUE(d.form.loadSettings());
        (d.form.*c.box)->setText(QString::number(c.limit));
        EXPECT_TRUE(d.form.saveAllchanges()) << "the upper bound itself is allowed";
    }
}

// Log paths: enabling, browsing, the write check on save and removal of the path.
TEST(SettingsDialog, LogFilesAreCheckedWithoutChangingThemAndTheirPathGoesWithTheBox) {
    Dialog d;
    testsupport::TempDir logs;
    const fs::path existing = logs.path() / "messages.log";
    testsupport::writeFile(existing, "old lines\n");
    // Kept to show the save check neither rewrites nor touches an existing log.
    const auto stamp = fs::last_write_time(existing);

    ASSERT_TRUE(d.form.loadSettings());
    // The path box and its browse button follow the tick box.
    EXPECT_FALSE(d.form.messageLogEdit->isEnabled());
    d.form.messageLogCheck->setChecked(true);
    EXPECT_TRUE(d.form.messageLogEdit->isEnabled() && d.form.messageLogBrowseButton->isEnabled());
    // Leading and trailing blanks around the path are trimmed when saved.
    d.form.messageLogEdit->setText("  " + QString::fromStdString(existing.string()) + " ");
    d.form.transferLogCheck->setChecked(true);
    const QString missing = QString::fromStdString((logs.path() / "new.log").string());
    d.fileToChoose = missing;
    // The transfer log's browse button puts the chooser's answer into its box unchanged.
    d.form.Button5Click();
    EXPECT_EQ(d.form.transferLogEdit->text(), missing);
    // Saving tries both files for writing: the existing one keeps its text and time, and the
    // missing one is created for the trial only.
    ASSERT_TRUE(d.form.saveAllchanges());
    EXPECT_EQ(testsupport::readFile(existing), "old lines\n");
    EXPECT_EQ(fs::last_write_time(existing), stamp);
    EXPECT_FALSE(fs::exists(logs.path() / "new.log")) << "the trial file is removed again";
    EXPECT_EQ(d.text("saveFTPmessagesPath"), existing.string()) << "blanks trimmed";
    // The tick box is saved as 1 alongside the path.
    EXPECT_EQ(d.number("saveTransferredFiles"), 1);

    // A file that can't be written is refused with its name, on the Advanced tab.
    for (const QString& bad : {QString::fromStdString(logs.str() + "/no/such/folder/x.log"),
                              QString::fromStdString(logs.str()), QString()}) {
        ASSERT_TRUE(d.form.loadSettings());
        d.form.transferLogEdit->setText(bad);
        d.recorder.errors.clear();
        EXPECT_FALSE(d.form.saveAllchanges());
        ASSERT_EQ(d.recorder.errors.size(), 1u);
        EXPECT_EQ(d.recorder.errors[0], "Access denied when accessing file '" + bad +
                                            "'. Select another filename or path and retry.");
        EXPECT_EQ(d.form.pages->tabText(d.form.pages->currentIndex()), "Advanced");
    }

    // Switching the box off deletes the path; the next opening shows an empty name.
    ASSERT_TRUE(d.form.loadSettings());
    // Unticking both boxes removes both path values from the tree on save instead of keeping them.
    d.form.messageLogCheck->setChecked(false);
    d.form.transferLogCheck->setChecked(false);
    ASSERT_TRUE(d.form.saveAllchanges());
    EXPECT_FALSE(d.reg().valueExists(kRoot, "saveFTPmessagesPath"));
    EXPECT_FALSE(d.reg().valueExists(kRoot, "saveTransferredFilesPath"));
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_EQ(d.form.messageLogEdit->text(), "");
}

// Answers the modal command box once it is open.
void whenCommandBoxOpens(SettingsDialog& form,
                         std::function<void(tandrel::launcher::KeepAliveCommandDialog&)> act) {
    // A zero-delay timer fires inside the modal loop of the box that the next button click opens.
    // It waits up to 2 s for the box to show, then acts. act is copied because it runs after this
    // function has returned; form must outlive it.
    QTimer::singleShot(0, &form, [&form, act] {
        launchertest::waitUntil([&] { return form.commandBox()->isVisible(); }, 2000);
        act(*form.commandBox());
    });
}

// The keep-alive list: loading, Edit, Add, Remove, and how OK rewrites the tree.
TEST(SettingsDialog, KeepAliveListAddEditRemoveAndSave) {
    Dialog d;
    d.reg().deleteTree(kStayAlive);
    d.reg().writeString(kStayAlive, "c1", "NOOP");
    d.reg().writeInt(kStayAlive, "w1", 2);
    d.reg().writeString(kStayAlive, "c2", "PWD");
    d.reg().writeInt(kStayAlive, "w2", 3);
    // Loading reads c1/w1, c2/w2 and so on and stops at the first gap, so c4 is skipped and OK
    // later removes it.
    d.reg().writeString(kStayAlive, "c4", "after a gap"); // not part of the list
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_EQ(d.rows(), (QStringList{"NOOP/2", "PWD/3"}));

    // Edit: only with exactly one row selected; the box opens with that row's weight.
    d.select({0, 1});
    // Button8Click is Edit; with two rows selected it opens no box, so no queued answer is used.
    d.form.Button8Click(); // no box: two rows selected
    d.select({1});
    int weightShown = 0;
    whenCommandBoxOpens(d.form, [&](tandrel::launcher::KeepAliveCommandDialog& box) {
        // Weight is the combo index plus one: index 2, "3 - High", is weight 3.
        weightShown = box.weightCombo->currentIndex() + 1;
        EXPECT_EQ(box.weightCombo->currentText(), "3 - High");
        box.commandEdit->setText("STAT");
        // Index 0 is weight 1, so the edited row becomes STAT/1.
        box.weightCombo->setCurrentIndex(0);
        box.Button1Click();
    });
    d.form.Button8Click();
    EXPECT_EQ(weightShown, 3);
    EXPECT_EQ(d.rows(), (QStringList{"NOOP/2", "STAT/1"}));

    // Add: blanks only are refused and the box stays; a leading blank is kept.
    whenCommandBoxOpens(d.form, [&](tandrel::launcher::KeepAliveCommandDialog& box) {
        // Add opens with an empty command and the lowest weight.
        EXPECT_EQ(box.commandEdit->text(), "");
        EXPECT_EQ(box.weightCombo->currentText(), "1 - Low");
        // Blanks only are refused with an error, and the box stays open for another try.
        box.commandEdit->setText("   ");
        box.Button1Click();
        EXPECT_TRUE(box.isVisible());
        box.commandEdit->setText(" SYST");
        // Index 1 gives weight 2. The leading blank of " SYST" is stored as typed.
        box.weightCombo->setCurrentIndex(1);
        box.Button1Click();
    });
    // Button6Click is Add; the new row is appended at the end.
    d.form.Button6Click();
    ASSERT_EQ(d.recorder.errors.size(), 1u);
    EXPECT_EQ(d.recorder.errors[0],
              "A command must contain at least 1 character. To be sure that the command works, a "
              "real FTP command should be used.\r\nSimulated FTP commands that the server does "
              "not support might disconnect you from the server.");
    whenCommandBoxOpens(d.form, [](tandrel::launcher::KeepAliveCommandDialog& box) {
        box.commandEdit->setText("NEVER");
        // Button2Click cancels, so "NEVER" never reaches the list.
        box.Button2Click();
    });
    d.form.Button6Click();
    EXPECT_EQ(d.rows(), (QStringList{"NOOP/2", "STAT/1", " SYST/2"}));
    // List changes live only in the dialog until OK.
    EXPECT_EQ(d.reg().readString(kStayAlive, "c2"), "PWD") << "nothing written before OK";

    // Remove: two of three selected go; with all selected the last stays; one row stays.
    d.select({0, 2});
    // Button7Click removes the selected rows, here NOOP and SYST.
    d.form.Button7Click();
    EXPECT_EQ(d.rows(), QStringList{"STAT/1"});
    d.recorder.infos.clear();
    d.select({0});
    // Removing the only row is refused with one information message.
    d.form.Button7Click();
    EXPECT_EQ(d.rows(), QStringList{"STAT/1"});
    ASSERT_EQ(d.recorder.infos.size(), 1u);
    EXPECT_EQ(d.recorder.infos[0], "At least one No-operation command must be kept in the list "
                                   "for Tandrel to function correctly.");
    // Reloading brings back the stored NOOP/2 and PWD/3, since nothing was saved. With both
    // selected, only the first goes.
    ASSERT_TRUE(d.form.loadSettings());
    d.form.keepAliveList->selectAll();
    d.form.Button7Click();
    EXPECT_EQ(d.rows(), QStringList{"PWD/3"});

    // OK writes the rows in their order, numbered from 1, and nothing of the old list stays.
    ASSERT_TRUE(d.form.loadSettings());
    whenCommandBoxOpens(d.form, [](tandrel::launcher::KeepAliveCommandDialog& box) {
        box.commandEdit->setText(" LIST -a");
        box.weightCombo->setCurrentIndex(2);
        box.Button1Click();
    });
    d.form.Button6Click();
    // OK numbers the rows from 1 in list order and removes every other value, so the tree holds
    // exactly c1..w3, with weight 3 from index 2.
    d.form.Button1Click();
    EXPECT_EQ(d.reg().valueNames(kStayAlive),
              (std::vector<std::string>{"c1", "w1", "c2", "w2", "c3", "w3"}));
    EXPECT_EQ(d.reg().readString(kStayAlive, "c3"), " LIST -a");
    EXPECT_EQ(d.reg().readInt(kStayAlive, "w3"), 3);
}

// Clearing the box deletes passwords at once, host and account records alike, without waiting for
// OK.
TEST(SettingsDialog, ClearingSavePasswordsEmptiesEveryStoredPasswordAtOnce) {
    Dialog d;
    d.env.addHost("a.example", "21", "ann", "secret", "/");
    d.env.addHost("b.example", "21", "bob", "", "/");
    d.env.addHost("c.example", "21", "cy", "pw", "/");
    // An account record sits under its host as the subkey "|1|".
    d.env.addAccount("b.example", 1, "bob", "account-secret");
    ASSERT_TRUE(d.form.loadSettings());
    ASSERT_TRUE(d.form.savePasswordsCheck->isChecked());

    // Answering no unticks the box but deletes nothing and reports nothing.
    d.answerYes = false;
    d.form.savePasswordsCheck->click();
    ASSERT_EQ(d.questions.size(), 1u);
    EXPECT_EQ(d.questions[0],
              "Would you like to remove all passwords kept so far from this computer?");
    EXPECT_TRUE(d.recorder.infos.empty());
    EXPECT_FALSE(d.form.savePasswordsCheck->isChecked());

    d.form.savePasswordsCheck->click(); // ticking asks nothing
    EXPECT_EQ(d.questions.size(), 1u);
    d.answerYes = true;
    // Unticking again asks again; a yes empties the passwords and keeps the user names.
    d.form.savePasswordsCheck->click();
    ASSERT_EQ(d.recorder.infos.size(), 1u);
    EXPECT_EQ(d.recorder.infos[0], "2 Passwords deleted.");
    const std::string connect(tandrel::kConnectKey);
    for (const char* host : {"a.example", "b.example", "c.example"})
        EXPECT_EQ(d.reg().readString(connect + "\\" + host, "password"), "") << host;
    EXPECT_EQ(d.reg().readString(connect + "\\b.example\\|1|", "password"), "");
    EXPECT_EQ(tandrel::unscrambleText(d.reg().readString(connect + "\\b.example\\|1|", "username")),
              "bob");
    // Button3Click is Cancel. The deletion already happened, but the unticked setting is not
    // saved, so savePasswords stays 1.
    d.form.Button3Click(); // Cancel: the deletion stays, the setting is not written
    EXPECT_EQ(d.number("savePasswords"), 1);
}

// Boxes whose effect is written or applied on the click, not on OK.
TEST(SettingsDialog, BoxesThatActAtOnce) {
    Dialog d;
    d.reg().writeInt(kRoot, "currentTip", 12);
    ASSERT_TRUE(d.form.loadSettings());
    bool monitor = true;
    d.form.setClipboardMonitorListener([&](bool on) { monitor = on; });
    // One click writes 0 to the tree and tells the listener it is off.
    d.form.clipboardMonitorCheck->click();
    EXPECT_EQ(d.number("clipboardmonitor"), 0);
    EXPECT_FALSE(monitor);

    // Reset is only possible while tips are shown.
    d.form.showTipsCheck->setChecked(false);
    EXPECT_FALSE(d.form.resetTipsButton->isEnabled());
    d.form.showTipsCheck->setChecked(true);
    // Resetting sets the stored tip position back to 0 (from 12) and reports it.
    d.form.resetTipsButton->click();
    EXPECT_EQ(d.number("currentTip"), 0);
    ASSERT_EQ(d.recorder.infos.size(), 1u);
    EXPECT_EQ(d.recorder.infos[0], "Tip of the day message list has been reset.");

    // The ftp: address box hands addresses to the launcher and back to the user's program.
    testsupport::writeFile(tandrel::desktop::mimeAppsFile(),
                           "[Default Applications]\nx-scheme-handler/ftp=gftp.desktop\n");
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_FALSE(d.form.urlMonitorCheck->isChecked());
    // Ticking makes the launcher the ftp: handler. Unticking restores the handler set before,
    // gftp.desktop, so the earlier one is remembered.
    d.form.urlMonitorCheck->click();
    EXPECT_TRUE(tandrel::desktop::ftpHandlerIsOurs());
    ASSERT_TRUE(d.form.loadSettings()); // opening again while we handle them changes nothing
    EXPECT_TRUE(d.form.urlMonitorCheck->isChecked());
    d.form.urlMonitorCheck->click();
    EXPECT_EQ(tandrel::desktop::defaultApplication(tandrel::desktop::kFtpScheme), "gftp.desktop");
    EXPECT_TRUE(d.recorder.errors.empty());
}

// The autostart entry written and removed on OK, and choosing a sound file.
TEST(SettingsDialog, StartWithTheDesktopSessionAndSounds) {
    Dialog d;
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_FALSE(d.form.autostartCheck->isChecked());
    d.form.autostartCheck->setChecked(true);
    // OK writes a desktop entry that starts the installed launcher with /BOOT.
    d.form.Button1Click();
    const std::string entry = testsupport::readFile(tandrel::desktop::autostartFile());
    EXPECT_NE(entry.find("Exec=" + d.env.binDir() + "/tandrel /BOOT"), std::string::npos)
        << entry;
    ASSERT_TRUE(d.form.loadSettings());
    EXPECT_TRUE(d.form.autostartCheck->isChecked());
    d.form.autostartCheck->setChecked(false);
    // Unticking and OK delete the entry file instead of disabling it.
    d.form.Button1Click();
    EXPECT_FALSE(fs::exists(tandrel::desktop::autostartFile()));

    // Browse needs a chosen event; a cancelled file dialog changes nothing.
    ASSERT_TRUE(d.form.loadSettings());
    d.form.soundsCheck->setChecked(true);
    // Button11Click browses for a sound, which needs a current row; without one it reports an
    // error.
    d.form.Button11Click();
    ASSERT_EQ(d.recorder.errors.size(), 1u);
    EXPECT_EQ(d.recorder.errors[0], "Please select an event first.");
    d.form.soundList->setCurrentItem(d.form.soundList->topLevelItem(4)); // "Connected"
    d.fileToChoose = "/s/hello.wav";
    d.form.Button11Click();
    d.fileToChoose.clear();
    // The double click browses again; the empty choice leaves the row's file as it was.
    d.form.ListView2DblClick();
    EXPECT_EQ(d.form.soundList->topLevelItem(4)->text(1), "/s/hello.wav");
    d.form.Button1Click();
    // Row 4 is saved under AA7.
    EXPECT_EQ(d.text("AA7"), "/s/hello.wav");
}

TEST(SettingsDialog, TheTrayMenuAndShowOptionsOpenIt) {
    LauncherEnv env;
    launchertest::Recorder recorder;
    // /SHOW_OPTIONS on the command line opens the settings dialog.
    tandrel::launcher::LauncherWindow form({"/SHOW_OPTIONS"}, env.consoleFolder());
    // Runs the start timer's handler by hand; after it the dialog must be visible on its first
    // tab.
    form.startTimerTimer();
    auto* dialog = form.settingsDialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    EXPECT_EQ(dialog->pages->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < dialog->pages->count(); ++i)
        tabs << dialog->pages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General", "Connections", "Logins", "Sounds", "Transfer",
                                 "Monitor", "Keep-Alive", "Advanced"}));
    // The tooltip warns that stored passwords are only scrambled.
    EXPECT_NE(dialog->savePasswordsCheck->toolTip().indexOf("scrambled, not encrypted"), -1);

    dialog->Button3Click();
    // The connect dialog is opened first to show that choosing Settings hides it.
    form.Connect1Click();
    QAction* settings = nullptr;
    QAction* sites = nullptr;
    for (QAction* a : form.coolMenu()->actions()) {
        // Menu texts carry '&' mnemonic marks, so they are compared with those marks removed.
        if (a->text().remove('&') == "Settings")
            settings = a;
        if (a->text().remove('&') == "Site manager")
            sites = a;
    }
    ASSERT_TRUE(settings && sites);
    settings->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(form.connectDialog()->isVisible());
    // Opening the site manager hides the settings dialog.
    sites->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(recorder.errors.empty());
}

} // namespace
