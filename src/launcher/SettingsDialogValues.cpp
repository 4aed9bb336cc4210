// The settings dialog's loading, checks, saving and handlers.
#include "launcher/Hooks.h"
#include "launcher/KeepAliveCommandDialog.h"
#include "launcher/SettingsActions.h"
#include "launcher/SettingsDialog.h"
#include "launcher/SettingsWidgets.h"
#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/DesktopSession.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace tandrel::launcher {

namespace {

// Every value the dialog reads and writes sits under this key, except the keep-alive commands,
// which have their own key, kStayAliveKey.
const std::string kRoot(kRootKey);

// QString::fromStdString reads the bytes as UTF-8, so registry strings are shown as UTF-8 text.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Only a stored 1 ticks the box. A stored 0, 2 or any other number leaves it clear.
void setBox(QCheckBox* box, std::int32_t value) {
    box->setChecked(value == 1);
}

// An on/off value that may be absent (the program writing it has not decided yet).
std::optional<std::int32_t> optionalInt(platform::Registry& reg, const char* name) {
    // Yields nullopt both when the value is absent and when it is stored with a type other than
    // Int. Callers then pick their own default with value_or.
    const auto v = reg.readValue(kRoot, name);
    if (!v || v->type != platform::ValueType::Int)
        return std::nullopt;
    return v->number;
}

// A pointer to a member, so one table can drive the checks of every number box. A box fails when
// its number() holds no value.
struct RangeCheck {
    TNumberBox* SettingsDialog::*box;
    const char* message;
};

// saveAllchanges walks this table from the top and stops at the first failure. When several boxes
// fail, the earliest entry is the one reported, even though its tab may not come first.
const RangeCheck kRangeChecks[] = {
    {&SettingsDialog::connectAttemptsEdit,
     "Number of connection attempts are limited to a value between 1 and 65535."},
    {&SettingsDialog::connectRetryDelayEdit,
     "Delay time between logins is limited to a value between 1 and 65535 seconds."},
    {&SettingsDialog::connectTimeoutEdit,
     "Connection timeout is limited to a value between 1 and 65535 seconds."},
    {&SettingsDialog::threadIdleTimeoutEdit,
     "Idle timeout for threads is limited to a value between 1 and 65535 seconds."},
    {&SettingsDialog::threadCountEdit, "Thread count is limited to a value between 1 and 20."},
    {&SettingsDialog::loginAttemptsEdit,
     "Number of login attempts is limited to a value between 1 and 65535 seconds."},
    {&SettingsDialog::loginRetryDelayEdit,
     "Delay time between login retries is limited to a value between 1 and 65535 seconds."},
};

// The message shown when logFileUsable rejects the trimmed path of a ticked log box. The rejected
// name is quoted back to the user.
QString accessDenied(const QString& name) {
    return QStringLiteral("Access denied when accessing file '") + name +
           QStringLiteral("'. Select another filename or path and retry.");
}

// Starts at the control itself and climbs the parent chain to the nearest QTabWidget. It returns
// nullptr when the control sits on no tab, and failCheck then only focuses the control.
QTabWidget* tabsOf(QWidget* control) {
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs;
    return nullptr;
}

} // namespace

// All reads share one Registry object. A RegistryError from any read jumps to the catch: controls
// filled before the failure keep their new values, and the caller gets false.
bool SettingsDialog::loadSettings() {
    try {
        platform::Registry reg;
        setBox(savePasswordsCheck, reg.readInt(kRoot, "savePasswords"));
        setBox(showTipsCheck, reg.readInt(kRoot, "showTipOfTheDay"));
        // Called directly, so the Reset list button's enabled state follows the value just loaded.
        CheckBox6Click();
        setBox(uploadMenuCheck, reg.readInt(kRoot, "shexEnabled"));
        // Autostart is read from the desktop session, not from the settings tree. saveAllchanges
        // also changes it there.
        autostartCheck->setChecked(desktop::autostartEnabled());
        // The updater looks for updates while the value is absent, so the box says so too.
        periodicUpdateCheck->setChecked(optionalInt(reg, "autoupdate").value_or(1) == 1);
        // A missing value is first written as 1, so the readInt just after it finds a value and
        // the box is ticked by default. Opening the dialog can therefore write this one value.
        if (!reg.valueExists(kRoot, "stayResident"))
            reg.writeInt(kRoot, "stayResident", 1);
        setBox(stayResidentCheck, reg.readInt(kRoot, "stayResident"));
        connectAttemptsEdit->setNumber(reg.readInt(kRoot, "connection_attempts"));
        connectRetryDelayEdit->setNumber(reg.readInt(kRoot, "retry_timeout"));
        connectTimeoutEdit->setNumber(reg.readInt(kRoot, "connection_timeout"));
        threadIdleTimeoutEdit->setNumber(reg.readInt(kRoot, "ThreadIdleTimeout"));
        threadCountEdit->setNumber(reg.readInt(kRoot, "ThreadCount"));
        setBox(passiveModeCheck, reg.readInt(kRoot, "DefaultPassive"));
        loginAttemptsEdit->setNumber(reg.readInt(kRoot, "login_attempts"));
        loginRetryDelayEdit->setNumber(reg.readInt(kRoot, "login_retry_delay"));

        // AA1 acts as a marker. Without it no AA value is read and every Filename cell is blank.
        // With it, each row reads AA plus its event number; an event number of 3, for example,
        // reads "AA3".
        const bool haveSounds = reg.valueExists(kRoot, "AA1");
        for (std::size_t i = 0; i < kSoundRows.size(); ++i) {
            const std::string name = "AA" + std::to_string(kSoundRows[i].event);
            // Row i stands for kSoundRows[i] because buildSounds adds the rows in that order.
            // Saving indexes the rows the same way.
            soundList->topLevelItem(static_cast<int>(i))
                ->setText(1, haveSounds ? qs(reg.readString(kRoot, name)) : QString());
        }
        // AA- is the master switch for sounds, and it counts as off when absent. CheckBox11Click
        // then enables the list and Browse only when the switch is on.
        setBox(soundsCheck, optionalInt(reg, "AA-").value_or(0));
        CheckBox11Click();
        setBox(autoResumeCheck, optionalInt(reg, "autoresume").value_or(0));
        // The clipboard flag comes from the settings tree. The URL box is read live from the
        // desktop's current ftp: handler.
        setBox(clipboardMonitorCheck, reg.readInt(kRoot, "clipboardmonitor"));
        urlMonitorCheck->setChecked(desktop::ftpHandlerIsOurs());

        // Each log path is loaded even when its box is clear. CheckBox2Click and CheckBox3Click
        // then grey out the path controls.
        setBox(messageLogCheck, reg.readInt(kRoot, "saveFTPmessages"));
        messageLogEdit->setText(qs(reg.readString(kRoot, "saveFTPmessagesPath")));
        CheckBox2Click();
        setBox(transferLogCheck, reg.readInt(kRoot, "saveTransferredFiles"));
        transferLogEdit->setText(qs(reg.readString(kRoot, "saveTransferredFilesPath")));
        CheckBox3Click();

        (reg.readInt(kRoot, "NoopStyle") != 0 ? circularOrderRadio : randomOrderRadio)
            ->setChecked(true);
        // The statement above selects Circular list for any nonzero NoopStyle and Random selection
        // for 0. Saving writes back only 0 or 1.
        noopIntervalEdit->setNumber(reg.readInt(kRoot, "NoopInterval"));

        // Cleared first, so loading again on each popUp replaces the rows instead of appending to
        // them.
        keepAliveList->clear();
        const std::string stayAlive(kStayAliveKey);
        // The first time, a keep-alive key is created holding one NOOP command of weight 2.
        // Button7Click keeps at least one row after that.
        if (!reg.keyExists(stayAlive)) {
            reg.transaction([&] {
                reg.createKey(stayAlive);
                reg.writeString(stayAlive, "c1", "NOOP");
                reg.writeInt(stayAlive, "w1", 2);
            });
        }
        // Reads c1, c2, ... and stops at the first missing number. If c1, c2 and c4 exist, only
        // two rows appear, and saving then rewrites the key with just those two.
        for (int n = 1; reg.valueExists(stayAlive, "c" + std::to_string(n)); ++n) {
            const std::string num = std::to_string(n);
            const auto w = reg.readValue(stayAlive, "w" + num);
            // A weight someone edited out of range counts as normal, as the session reads it.
            const int weight =
                w && w->type == platform::ValueType::Int && w->number >= 1 && w->number <= 3
                    ? w->number
                    : 2;
            new QTreeWidgetItem(
                keepAliveList, {qs(reg.readString(stayAlive, "c" + num)), QString::number(weight)});
        }
    } catch (const platform::RegistryError& e) {
        // The error goes to the trace as well as to the user. The false return keeps popUp from
        // showing the dialog.
        debugTrace(std::string("settings dialog: ") + e.what());
        showError(this, QStringLiteral("The settings could not be read:\n%1\n\nRun tandrel-setup "
                                       "to repair the settings.")
                            .arg(qs(e.what())));
        return false;
    }
    return true;
}

// Reloads on every call, so edits left behind by Cancel or by closing the window are discarded
// before the dialog is shown again.
void SettingsDialog::popUp() {
    if (!loadSettings())
        return;
    // Index 0 is General because buildSettingsPages adds that tab first.
    pages->setCurrentIndex(0);
    // A minimized dialog would stay iconified through show(), so it is restored first.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Returns false so a check can end with `return failCheck(...)`. It switches to the tab whose page
// contains the control before giving it focus, so the failing box is visible.
bool SettingsDialog::failCheck(QWidget* control, const QString& text) {
    showError(this, text);
    if (QTabWidget* tabs = tabsOf(control)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
    }
    control->setFocus(Qt::OtherFocusReason);
    return false;
}

// Every check runs before anything is written: the range table, the two log files, then the
// No-Operation interval. The `*` applied to number() below relies on these checks having found a
// value in each box.
bool SettingsDialog::saveAllchanges() {
    for (const RangeCheck& check : kRangeChecks)
        if (!(this->*check.box)->number())
            return failCheck(this->*check.box, QString::fromLatin1(check.message));
    // The trimmed text is both checked and saved. A path is checked only while its box is ticked,
    // so an empty path under a clear box passes.
    const QString messageLog = messageLogEdit->text().trimmed();
    if (messageLogCheck->isChecked() && !logFileUsable(messageLog))
        return failCheck(messageLogEdit, accessDenied(messageLog));
    const QString transferLog = transferLogEdit->text().trimmed();
    if (transferLogCheck->isChecked() && !logFileUsable(transferLog))
        return failCheck(transferLogEdit, accessDenied(transferLog));
    if (!noopIntervalEdit->number())
        return failCheck(noopIntervalEdit,
                         QStringLiteral("Number of seconds between No-Operation "
                                        "commands is limited to a value between 1 "
                                        "and 65535 seconds."));

    // Stores 1 for ticked and 0 for clear, matching what setBox reads back as ticked.
    auto flag = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
    try {
        platform::Registry reg;
        // One transaction: a session reading meanwhile sees the old settings or the new ones,
        // and a failure leaves the old ones whole.
        reg.transaction([&] {
            reg.writeInt(kRoot, "savePasswords", flag(savePasswordsCheck));
            reg.writeInt(kRoot, "showTipOfTheDay", flag(showTipsCheck));
            reg.writeInt(kRoot, "shexEnabled", flag(uploadMenuCheck));
            // The desktop autostart entry is touched only when the box differs from its current
            // state.
            if (autostartCheck->isChecked() != desktop::autostartEnabled())
                desktop::setAutostart(autostartCheck->isChecked(), programPath(Program::Launcher));
            reg.writeInt(kRoot, "autoupdate", flag(periodicUpdateCheck));
            reg.writeInt(kRoot, "stayResident", flag(stayResidentCheck));
            reg.writeInt(kRoot, "connection_attempts", *connectAttemptsEdit->number());
            reg.writeInt(kRoot, "retry_timeout", *connectRetryDelayEdit->number());
            reg.writeInt(kRoot, "connection_timeout", *connectTimeoutEdit->number());
            reg.writeInt(kRoot, "ThreadIdleTimeout", *threadIdleTimeoutEdit->number());
            reg.writeInt(kRoot, "ThreadCount", *threadCountEdit->number());
            reg.writeInt(kRoot, "DefaultPassive", flag(passiveModeCheck));
            reg.writeInt(kRoot, "login_attempts", *loginAttemptsEdit->number());
            reg.writeInt(kRoot, "login_retry_delay", *loginRetryDelayEdit->number());
            reg.writeInt(kRoot, "AA-", flag(soundsCheck));
            // All sound names are written, empty ones included, whether or not AA1 existed at load
            // time.
            for (std::size_t i = 0; i < kSoundRows.size(); ++i)
                reg.writeString(
                    kRoot, "AA" + std::to_string(kSoundRows[i].event),
                    soundList->topLevelItem(static_cast<int>(i))->text(1).toStdString());
            reg.writeInt(kRoot, "autoresume", flag(autoResumeCheck));
            reg.writeInt(kRoot, "saveFTPmessages", flag(messageLogCheck));
            // A clear box removes the stored path rather than keeping it.
            if (messageLogCheck->isChecked())
                reg.writeString(kRoot, "saveFTPmessagesPath", messageLog.toStdString());
            else
                reg.deleteValue(kRoot, "saveFTPmessagesPath");
            reg.writeInt(kRoot, "saveTransferredFiles", flag(transferLogCheck));
            if (transferLogCheck->isChecked())
                reg.writeString(kRoot, "saveTransferredFilesPath", transferLog.toStdString());
            else
                reg.deleteValue(kRoot, "saveTransferredFilesPath");
            // Random selection stores 0; otherwise Circular list is checked and 1 is stored.
            reg.writeInt(kRoot, "NoopStyle", randomOrderRadio->isChecked() ? 0 : 1);
            reg.writeInt(kRoot, "NoopInterval", *noopIntervalEdit->number());
            const std::string stayAlive(kStayAliveKey);
            // The key is deleted and rebuilt, so commands numbered beyond the current list from an
            // earlier, longer list vanish. The rows are renumbered from c1 with no gaps, matching
            // the load loop.
            reg.deleteTree(stayAlive);
            reg.createKey(stayAlive);
            for (int i = 0; i < keepAliveList->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = keepAliveList->topLevelItem(i);
                const std::string num = std::to_string(i + 1);
                reg.writeString(stayAlive, "c" + num, row->text(0).toStdString());
                // The weight comes from the Weight column text. A text that is not a number gives
                // 0 through QString::toInt.
                reg.writeInt(stayAlive, "w" + num, row->text(1).toInt());
            }
        });
    } catch (const std::exception& e) {
        debugTrace(std::string("saveAllchanges: ") + e.what());
        showError(this, QStringLiteral("The settings could not be saved:\n%1").arg(qs(e.what())));
        return false;
    }
    return true;
}

// OK hides the dialog only after a full save. On a failed check it stays open with the failing box
// focused.
void SettingsDialog::Button1Click() {
    if (saveAllchanges())
        hide();
}

// Cancel writes nothing. The next popUp reloads every control from the settings tree.
void SettingsDialog::Button3Click() {
    hide();
}

// Writes at once, without waiting for OK. A failure shows the error and skips the confirmation.
void SettingsDialog::Button9Click() {
    try {
        platform::Registry().writeInt(kRoot, "currentTip", 0);
    } catch (const platform::RegistryError& e) {
        showError(this, qs(e.what()));
        return;
    }
    showInfo(this, QStringLiteral("Tip of the day message list has been reset."));
}

// Saved at once. A failed write is only traced, and the listener still hears the new state.
void SettingsDialog::CheckBox1Click() {
    const bool on = clipboardMonitorCheck->isChecked();
    try {
        platform::Registry().writeInt(kRoot, "clipboardmonitor", on ? 1 : 0);
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("clipboardmonitor: ") + e.what());
    }
    if (clipboardListener_)
        clipboardListener_(on);
}

// After the claim or release, the box is set to the desktop's actual state. A change that failed
// therefore shows the real owner. The signal blocker keeps this setChecked from emitting the box's
// signals again.
void SettingsDialog::CheckBox4Click() {
    try {
        if (urlMonitorCheck->isChecked())
            desktop::claimFtpHandler(programPath(Program::Launcher));
        else
            desktop::releaseFtpHandler();
    } catch (const std::exception& e) {
        debugTrace(std::string("ftp: handler: ") + e.what());
        showError(this, QStringLiteral("The program for ftp: addresses could not be changed:\n%1")
                            .arg(qs(e.what())));
    }
    const QSignalBlocker quiet(urlMonitorCheck);
    urlMonitorCheck->setChecked(desktop::ftpHandlerIsOurs());
}

// Acts only when the box is cleared; ticking it waits for OK. Declining keeps the stored
// passwords, and the box stays cleared either way.
void SettingsDialog::CheckBox5Click() {
    if (savePasswordsCheck->isChecked())
        return;
    if (!services_.askYesNo(this, QStringLiteral("Would you like to remove all passwords kept so "
                                                 "far from this computer?")))
        return;
    try {
        const int count = clearSavedPasswords();
        showInfo(this, QString::number(count) + QStringLiteral(" Passwords deleted."));
    } catch (const platform::RegistryError& e) {
        showError(this, qs(e.what()));
    }
}

// The label, path edit and Browse button are usable only while the message log box is ticked.
void SettingsDialog::CheckBox2Click() {
    for (QWidget* w :
         {static_cast<QWidget*>(messageLogLabel), static_cast<QWidget*>(messageLogEdit),
          static_cast<QWidget*>(messageLogBrowseButton)})
        w->setEnabled(messageLogCheck->isChecked());
}

void SettingsDialog::CheckBox3Click() {
    for (QWidget* w :
         {static_cast<QWidget*>(transferLogLabel), static_cast<QWidget*>(transferLogEdit),
          static_cast<QWidget*>(transferLogBrowseButton)})
        w->setEnabled(transferLogCheck->isChecked());
}

void SettingsDialog::CheckBox6Click() {
    resetTipsButton->setEnabled(showTipsCheck->isChecked());
}

void SettingsDialog::CheckBox11Click() {
    soundList->setEnabled(soundsCheck->isChecked());
    soundBrowseButton->setEnabled(soundsCheck->isChecked());
}

// An empty name, as when the file chooser is cancelled, leaves the edit unchanged.
void SettingsDialog::chooseLogFile(QLineEdit* edit, const QString& proposed) {
    const QString name = services_.chooseSaveFile(this, proposed, QString());
    if (!name.isEmpty())
        edit->setText(name);
}

void SettingsDialog::Button4Click() {
    chooseLogFile(messageLogEdit, QStringLiteral("Tandrel Message Log.txt"));
}

void SettingsDialog::Button5Click() {
    chooseLogFile(transferLogEdit, QStringLiteral("Tandrel Transfer Log.txt"));
}

// The row is taken before the file dialog opens. With no current row, the chosen file is dropped.
void SettingsDialog::chooseWave() {
    QTreeWidgetItem* row = soundList->currentItem();
    const QString name = services_.chooseOpenFile(this, QStringLiteral("Wave files (*.wav)"));
    if (!name.isEmpty() && row)
        row->setText(1, name);
}

// A current item can exist without being selected, so both are required before a file is chosen.
void SettingsDialog::Button11Click() {
    if (!soundList->currentItem() || !soundList->currentItem()->isSelected()) {
        showError(this, QStringLiteral("Please select an event first."));
        return;
    }
    chooseWave();
}

// Unlike Button11Click, a double-click without a selected row does nothing and shows no message.
void SettingsDialog::ListView2DblClick() {
    if (soundList->currentItem() && soundList->currentItem()->isSelected())
        chooseWave();
}

// exec() runs the command box modally. In edit mode the current row is replaced; Button8Click has
// made the single selected row current.
void SettingsDialog::runCommandBox(bool editing) {
    editingCommand_ = editing;
    if (commandBox_->exec() != QDialog::Accepted)
        return;
    // Column order matches the load loop: command text, then weight.
    const QStringList texts{commandBox_->command(), QString::number(commandBox_->weight())};
    if (editingCommand_) {
        if (QTreeWidgetItem* row = keepAliveList->currentItem()) {
            row->setText(0, texts[0]);
            row->setText(1, texts[1]);
        }
    } else {
        new QTreeWidgetItem(keepAliveList, texts);
    }
}

// A new command starts empty with weight 1, not the weight 2 the loader falls back to.
void SettingsDialog::Button6Click() {
    commandBox_->prepare(QString(), 1);
    runCommandBox(false);
}

// Editing needs exactly one selected row. With none or several, nothing happens.
void SettingsDialog::Button8Click() {
    const QList<QTreeWidgetItem*> selected = keepAliveList->selectedItems();
    if (selected.size() != 1)
        return;
    keepAliveList->setCurrentItem(selected.front());
    commandBox_->prepare(selected.front()->text(0), selected.front()->text(1).toInt());
    runCommandBox(true);
}

// With a single row left the remove is refused outright, even if that row is selected.
void SettingsDialog::Button7Click() {
    if (keepAliveList->topLevelItemCount() == 1) {
        showInfo(this, QStringLiteral("At least one No-operation command must be kept in the list "
                                      "for Tandrel to function correctly."));
        return;
    }
    // From the top, the first selected row each time, until none is selected or one is left:
    // with every row selected the last one stays.
    while (keepAliveList->topLevelItemCount() > 1) {
        QTreeWidgetItem* first = nullptr;
        for (int i = 0; i < keepAliveList->topLevelItemCount() && !first; ++i)
            if (keepAliveList->topLevelItem(i)->isSelected())
                first = keepAliveList->topLevelItem(i);
        if (!first)
            break;
        // Deleting a QTreeWidgetItem also takes it out of its tree. With three rows all selected,
        // the first two go and the third stays.
        delete first;
    }
}

// Opens the help topic for the settings dialog.
void SettingsDialog::hjalp1Click() {
    showHelpTopic(QLatin1String(help::kSettings), this);
}

} // namespace tandrel::launcher
