/*
 * Builds a modal box with a command line edit and a three-item weight list. prepare fills it, and
 * command and weight read it back. OK accepts only when the command has a non-blank character;
 * Cancel rejects; F1 opens the settings help topic.
 */
#include "launcher/KeepAliveCommandDialog.h"

#include "launcher/Hooks.h"
#include "launcher/ProgramIcon.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "qtplatform/windows/DialogKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace tandrel::launcher {

KeepAliveCommandDialog::KeepAliveCommandDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("keepAliveCommandDialog"));
    setWindowTitle(QStringLiteral("Add Keep-Alive command..."));
    setWindowIcon(programIcon());
    // Modal, so the program's other windows take no input while it is open.
    setModal(true);

    commandEdit = new QLineEdit(this);
    commandEdit->setObjectName(QStringLiteral("commandEdit"));
    commandEdit->setMinimumWidth(220);
    weightCombo = new QComboBox(this);
    weightCombo->setObjectName(QStringLiteral("weightCombo"));
    // Item order matters: index i holds weight i + 1, which both prepare and weight() rely on.
    weightCombo->addItems(
        {QStringLiteral("1 - Low"), QStringLiteral("2 - Normal"), QStringLiteral("3 - High")});
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    bindDialogKeys(this, okButton, cancelButton);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Command:"), this), 0, 0);
    grid->addWidget(commandEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Weigth:"), this), 1, 0);
    grid->addWidget(weightCombo, 1, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    // SetFixedSize fixes the window at its contents' size, so it can't be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, &KeepAliveCommandDialog::Button1Click);
    connect(cancelButton, &QPushButton::clicked, this, &KeepAliveCommandDialog::Button2Click);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The shortcut belongs to the dialog, so F1 works whichever control has focus.
    connect(help, &QShortcut::activated, this, &KeepAliveCommandDialog::hilfe1Click);
}

void KeepAliveCommandDialog::prepare(const QString& command, int weight) {
    commandEdit->setText(command);
    // The weight is clamped and becomes index weight - 1: 0 shows "1 - Low", and 7 shows "3 -
    // High".
    weightCombo->setCurrentIndex(std::clamp(weight, 1, 3) - 1);
    commandEdit->setFocus();
}

QString KeepAliveCommandDialog::command() const {
    return commandEdit->text();
}

int KeepAliveCommandDialog::weight() const {
    // The first character of the item text is the digit: "2 - Normal" gives 2.
    return weightCombo->currentText().left(1).toInt();
}

void KeepAliveCommandDialog::Button1Click() {
    // Text of blanks alone counts as empty, so "  " is refused. command() still returns the text
    // untrimmed.
    if (commandEdit->text().trimmed().isEmpty()) {
        showError(this, QStringLiteral("A command must contain at least 1 character. To be sure "
                                       "that the command works, a real FTP command should be "
                                       "used.\r\nSimulated FTP commands that the server does "
                                       "not support might disconnect you from the server."));
        // The box stays open, with the focus back in the field for correction.
        commandEdit->setFocus();
        return;
    }
    accept();
}

void KeepAliveCommandDialog::Button2Click() {
    reject();
}

void KeepAliveCommandDialog::hilfe1Click() {
    showHelpTopic(QLatin1String(help::kSettings), this);
}

} // namespace tandrel::launcher
