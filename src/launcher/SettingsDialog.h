#pragma once
// The settings dialog: every global setting of the suite on eight tabs. Opening loads the
// controls from the settings tree; OK checks the numbers and log files, then writes everything;
// Cancel writes nothing. The boxes of the "Monitor" tab, clearing "Save passwords" and
// "Reset list" act at once. Not modal; shown and hidden.

#include "launcher/DialogServices.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace tandrel::launcher {

class KeepAliveCommandDialog;
class TNumberBox;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    DialogServices& services() { return services_; }
    // Told at once when the user switches the clipboard monitor.
    void setClipboardMonitorListener(std::function<void(bool)> listener) {
        clipboardListener_ = std::move(listener);
    }
    KeepAliveCommandDialog* commandBox() const { return commandBox_; }

    // Fills every control from the settings tree. False, after telling the user, when a
    // setting the dialog needs is missing; the dialog is then not to be shown.
    bool loadSettings();
    // Loads, shows the "General" tab and brings the dialog to the front.
    void popUp();
    // Checks, then writes everything; false (with a message, the failing box focused, nothing
    // written) when a check fails.
    bool saveAllchanges();

    // Handlers keep the form-handler names of the house convention (a numbered control and
    // the event); the constructor connects each to its control.
    void Button1Click();
    void Button3Click();
    void Button9Click();
    void CheckBox1Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox6Click();
    void CheckBox11Click();
    void Button4Click();
    void Button5Click();
    void Button11Click();
    void ListView2DblClick();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void hjalp1Click();

    // The sound rows in display order, with the event number of the value each stands for.
    struct SoundRow {
        const char* caption;
        int event;
    };
    static const std::array<SoundRow, 7> kSoundRows;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildGeneral();
    void buildConnections();
    void buildLogins();
    void buildSounds();
    void buildTransfer();
    void buildMonitor();
    void buildKeepAlive();
    void buildAdvanced();
    void chooseWave();
    void chooseLogFile(QLineEdit* edit, const QString& proposed);
    void runCommandBox(bool editing);
    bool failCheck(QWidget* control, const QString& text);

    DialogServices services_;
    std::function<void(bool)> clipboardListener_;
    KeepAliveCommandDialog* commandBox_ = nullptr;
    // `editingCommand`: the command box edits the selected row (true) or adds one (false).
    bool editingCommand_ = false;

public:
    QTabWidget* pages = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // General
    QCheckBox* savePasswordsCheck = nullptr;
    QLabel* PasswordPlace = nullptr; // where saved passwords are kept
    QCheckBox* showTipsCheck = nullptr;
    QPushButton* resetTipsButton = nullptr;
    QCheckBox* uploadMenuCheck = nullptr;
    QCheckBox* autostartCheck = nullptr;
    QCheckBox* periodicUpdateCheck = nullptr;
    QCheckBox* stayResidentCheck = nullptr;
    // Connections and Logins
    TNumberBox* connectAttemptsEdit = nullptr;
    TNumberBox* connectRetryDelayEdit = nullptr;
    TNumberBox* connectTimeoutEdit = nullptr;
    QCheckBox* passiveModeCheck = nullptr;
    TNumberBox* threadCountEdit = nullptr;
    TNumberBox* threadIdleTimeoutEdit = nullptr;
    TNumberBox* loginAttemptsEdit = nullptr;
    TNumberBox* loginRetryDelayEdit = nullptr;
    // Sounds and Transfer
    QCheckBox* soundsCheck = nullptr;
    QTreeWidget* soundList = nullptr;
    QPushButton* soundBrowseButton = nullptr;
    QCheckBox* autoResumeCheck = nullptr;
    // Monitor
    QCheckBox* clipboardMonitorCheck = nullptr;
    QCheckBox* urlMonitorCheck = nullptr;
    // Keep-Alive
    TNumberBox* noopIntervalEdit = nullptr;
    QRadioButton* randomOrderRadio = nullptr;
    QRadioButton* circularOrderRadio = nullptr;
    QTreeWidget* keepAliveList = nullptr;
    QPushButton* addCommandButton = nullptr;
    QPushButton* removeCommandButton = nullptr;
    QPushButton* editCommandButton = nullptr;
    // Advanced
    QCheckBox* messageLogCheck = nullptr;
    QLabel* messageLogLabel = nullptr;
    QLineEdit* messageLogEdit = nullptr;
    QPushButton* messageLogBrowseButton = nullptr;
    QCheckBox* transferLogCheck = nullptr;
    QLabel* transferLogLabel = nullptr;
    QLineEdit* transferLogEdit = nullptr;
    QPushButton* transferLogBrowseButton = nullptr;
};

} // namespace tandrel::launcher
