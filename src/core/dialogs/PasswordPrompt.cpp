/*
 * One prompt serves both the password and the passphrase question. ask and askPassphrase set the
 * title and text, then open answers any pending slot with Cancel, takes the new one and shows the
 * window without blocking. accept and reject both pass through finish, which moves the slot out
 * before answering so that each question is answered once, and only then let the base class hide
 * the window.
 */
#include "core/dialogs/PasswordPrompt.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace tandrel {

PasswordPrompt::PasswordPrompt(QWidget* parent) : QDialog(parent) {
    setObjectName("getPasswordWind");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    // The icon is sized by the style's message-box metric, so it matches the platform's message
    // boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        QIcon::fromTheme("dialog-password", style()->standardIcon(QStyle::SP_MessageBoxQuestion))
            .pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    label_ = new QLabel(tr("The server needs a password to log in."), this);
    auto* prompt = new QLabel(tr("&Password:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("passwordEdit");
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMinimumWidth(220);
    // The buddy lets the "&Password" mnemonic move focus to the edit.
    prompt->setBuddy(edit_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    bindDialogKeys(this, ok_, cancel_);
    // The roles lead to the overridden accept and reject, so every button press answers the slot.
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordPrompt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PasswordPrompt::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(label_, 0, 1, 1, 2);
    grid->addWidget(prompt, 1, 1);
    grid->addWidget(edit_, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    // The window takes its layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void PasswordPrompt::ask(const std::string& user,
                         std::shared_ptr<AnswerSlot<PasswordAnswer>> reply) {
    const QString name = QString::fromStdString(user);
    setWindowTitle("Password for '" + name + "'");
    label_->setText(tr("The server needs a password to log in as %1.").arg(name));
    // Unlike askPassphrase, the text typed last is kept here.
    open(std::move(reply));
}

void PasswordPrompt::askPassphrase(const std::string& keyFile,
                                   std::shared_ptr<AnswerSlot<PasswordAnswer>> reply) {
    const QString file = QString::fromStdString(keyFile);
    setWindowTitle("Passphrase");
    label_->setText(tr("Enter the passphrase of the key %1.").arg(file));
    // A passphrase is never the text typed for something else.
    edit_->clear();
    open(std::move(reply));
}

void PasswordPrompt::open(std::shared_ptr<AnswerSlot<PasswordAnswer>> reply) {
    if (reply_)
        reply_->answer(PasswordAnswer{false, {}});
    reply_ = std::move(reply);
    // The text typed last time stays, selected, so Enter repeats it and typing replaces it.
    edit_->selectAll();
    show();
    raise();
    activateWindow();
    edit_->setFocus();
}

void PasswordPrompt::accept() {
    // The answer is sent before the base class hides the window, and it carries the text exactly
    // as typed.
    finish(PasswordAnswer{true, edit_->text().toStdString()});
    QDialog::accept();
}

void PasswordPrompt::reject() {
    finish(PasswordAnswer{false, {}});
    QDialog::reject();
}

void PasswordPrompt::finish(PasswordAnswer answer) {
    // With nothing open this does nothing, so a second accept or reject sends no second answer.
    if (auto reply = std::move(reply_))
        reply->answer(std::move(answer));
}

} // namespace tandrel
