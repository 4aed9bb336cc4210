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
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Add Keep-Alive command..."));
    setWindowIcon(programIcon());
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(220);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(
        {QStringLiteral("1 - Low"), QStringLiteral("2 - Normal"), QStringLiteral("3 - High")});
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    bindDialogKeys(this, Button1, Button2);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Command:"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Weigth:"), this), 1, 0);
    grid->addWidget(ComboBox1, 1, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &KeepAliveCommandDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &KeepAliveCommandDialog::Button2Click);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &KeepAliveCommandDialog::hilfe1Click);
}

void KeepAliveCommandDialog::prepare(const QString& command, int weight) {
    Edit1->setText(command);
    ComboBox1->setCurrentIndex(std::clamp(weight, 1, 3) - 1);
    Edit1->setFocus();
}

QString KeepAliveCommandDialog::command() const {
    return Edit1->text();
}

int KeepAliveCommandDialog::weight() const {
    return ComboBox1->currentText().left(1).toInt();
}

void KeepAliveCommandDialog::Button1Click() {
    if (Edit1->text().trimmed().isEmpty()) {
        showError(this, QStringLiteral("A command must contain at least 1 character. To be sure "
                                       "that the command works, a real FTP command should be "
                                       "used.\r\nSimulated FTP commands that the server does "
                                       "not support might disconnect you from the server."));
        Edit1->setFocus();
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
