// The settings dialog's frame and wiring; the tabs are built in SettingsPages.cpp, loading,
// saving and the handlers are in SettingsDialogValues.cpp.
#include "launcher/SettingsDialog.h"

#include "launcher/KeepAliveCommandDialog.h"
#include "launcher/ProgramIcon.h"
#include "launcher/SettingsPages.h"
#include "qtplatform/windows/DialogKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tandrel::launcher {

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

const std::array<SettingsDialog::SoundRow, 7> SettingsDialog::kSoundRows{{
    {"Download complete", 2},
    {"Upload complete", 3},
    {"FXP transfer complete", 4},
    {"Question", 5},
    {"Connected", 7},
    {"Download error", 1},
    {"General error", 6},
}};

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent), services_(standardDialogServices()) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(programIcon());

    pages = named(new QTabWidget(this), "pages");
    // All eight tabs in sight: hidden ones behind scroll arrows are easily missed.
    pages->tabBar()->setUsesScrollButtons(false);
    buildSettingsPages(*this);

    okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    bindDialogKeys(this, okButton, cancelButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(pages);
    column->addLayout(buttons);

    commandBox_ = new KeepAliveCommandDialog(this);

    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancelClicked);
    // "clicked", not "toggled": the boxes that act at once must not act when loading sets them.
    connect(clipboardMonitorCheck, &QCheckBox::clicked, this,
            &SettingsDialog::clipboardMonitorToggled);
    connect(urlMonitorCheck, &QCheckBox::clicked, this, &SettingsDialog::urlMonitorToggled);
    connect(savePasswordsCheck, &QCheckBox::clicked, this, &SettingsDialog::savePasswordsToggled);
    connect(resetTipsButton, &QPushButton::clicked, this, &SettingsDialog::resetTipsClicked);
    connect(messageLogCheck, &QCheckBox::toggled, this, &SettingsDialog::messageLogToggled);
    connect(transferLogCheck, &QCheckBox::toggled, this, &SettingsDialog::transferLogToggled);
    connect(showTipsCheck, &QCheckBox::toggled, this, &SettingsDialog::showTipsToggled);
    connect(soundsCheck, &QCheckBox::toggled, this, &SettingsDialog::soundsToggled);
    connect(messageLogBrowseButton, &QPushButton::clicked, this, &SettingsDialog::browseMessageLog);
    connect(transferLogBrowseButton, &QPushButton::clicked, this,
            &SettingsDialog::browseTransferLog);
    connect(soundBrowseButton, &QPushButton::clicked, this, &SettingsDialog::browseSound);
    connect(soundList, &QTreeWidget::itemDoubleClicked, this, &SettingsDialog::soundRowActivated);
    connect(addCommandButton, &QPushButton::clicked, this, &SettingsDialog::addCommand);
    connect(removeCommandButton, &QPushButton::clicked, this, &SettingsDialog::removeCommands);
    connect(editCommandButton, &QPushButton::clicked, this, &SettingsDialog::editCommand);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &SettingsDialog::showHelp);
    resize(470, 360);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: the dialog stays for the next opening.
    event->accept();
    cancelClicked();
}

} // namespace tandrel::launcher
