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
    KeepAliveCommandDialog* commandBox() const { return form4_; }

    // Fills every control from the settings tree. False, after telling the user, when a
    // setting the dialog needs is missing; the dialog is then not to be shown.
    bool loadSettings();
    // Loads, shows the "General" tab and brings the dialog to the front.
    void popUp();
    // Checks, then writes everything; false (with a message, the failing box focused, nothing
    // written) when a check fails.
    bool saveAllchanges();

    // Handlers, named after their control and event.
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
    KeepAliveCommandDialog* form4_ = nullptr;
    // `editingCommand`: the command box edits the selected row (true) or adds one (false).
    bool editingCommand_ = false;

public:
    QTabWidget* PageControl1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    // General
    QCheckBox* CheckBox5 = nullptr;
    QLabel* PasswordPlace = nullptr; // where saved passwords are kept
    QCheckBox* CheckBox6 = nullptr;
    QPushButton* Button9 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox13 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    // Connections and Logins
    TNumberBox* Edit1 = nullptr;
    TNumberBox* Edit2 = nullptr;
    TNumberBox* Edit3 = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    TNumberBox* Edit10 = nullptr;
    TNumberBox* Edit4 = nullptr;
    TNumberBox* Edit6 = nullptr;
    TNumberBox* edit7 = nullptr;
    // Sounds and Transfer
    QCheckBox* CheckBox11 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QPushButton* Button11 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    // Monitor
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    // Keep-Alive
    TNumberBox* SpinEdit1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    // Advanced
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QPushButton* Button5 = nullptr;
};

} // namespace tandrel::launcher
