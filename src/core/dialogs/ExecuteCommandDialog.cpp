/*
 * Builds a modal form with an editable combo box where the user types or picks a raw command, and
 * checks the command before closing. Execute goes through executeClick instead of straight to
 * accept. A blank command therefore shows errorBox and leaves the dialog open, while any non-blank
 * text closes it with accept and is read back through command().
 */
#include "core/dialogs/ExecuteCommandDialog.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace tandrel {

ExecuteCommandDialog::ExecuteCommandDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("executeCommand");
    setWindowTitle("Execute command...");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    errorBox = [](QWidget* owner, const QString& text) {
        QMessageBox::critical(owner, QObject::tr("Error"), text);
    };

    auto* label = new QLabel("Command to execute:", this);
    combo_ = new QComboBox(this);
    combo_->setObjectName("commandCombo");
    combo_->setEditable(true);
    // The suggestions are the commands a server rarely gets from a client on its own; any
    // other text is sent just the same.
    combo_->addItems({"ACCT", "SMNT", "TYPE", "STRU", "MODE", "ALLO", "SITE", "STAT"});
    // NoInsert keeps typed commands out of the suggestions, so the list holds only the eight
    // entries above.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(300);
    label->setBuddy(combo_);

    execute_ = new QPushButton("Execute", this);
    execute_->setObjectName("executeButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, execute_, cancel_);
    connect(execute_, &QPushButton::clicked, this, &ExecuteCommandDialog::executeClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(execute_);
    buttons->addWidget(cancel_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(combo_, 1, 0);
    grid->addLayout(buttons, 2, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void ExecuteCommandDialog::clearCommand() {
    // Index -1 leaves no item selected and the empty edit text removes what was typed, so
    // command() returns an empty string afterwards.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
}

QString ExecuteCommandDialog::command() const {
    // For an editable box this is the edit text, untrimmed, whether it was typed or picked.
    return combo_->currentText();
}

void ExecuteCommandDialog::executeClick() {
    // Text such as "   " counts as blank because the check trims, but an accepted command keeps
    // its spaces.
    if (command().trimmed().isEmpty()) {
        errorBox(this, "An FTP command must contain at least one character.");
        // Focus returns to the box so the user can retype at once after the error.
        combo_->setFocus();
        return;
    }
    accept();
}

} // namespace tandrel
