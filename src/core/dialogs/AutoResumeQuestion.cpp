/*
 * Builds the modal "Auto-resume?" offer and passes its answer back through a shared AnswerSlot.
 * ask stores the slot and opens the window without blocking. Yes, No, Esc and the close box go
 * through accept or reject to finish, which hands over the choice once and clears the slot. When
 * the window is destroyed, a new question replaces the old one, or abandonQuestion is called, a
 * slot still held is abandoned instead of answered.
 */
#include "core/dialogs/AutoResumeQuestion.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tandrel {

AutoResumeQuestion::AutoResumeQuestion(QWidget* parent) : QDialog(parent) {
    setObjectName("askautoresumeForm");
    setWindowTitle("Auto-resume?");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* picture = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(
        QIcon::fromTheme("dialog-question", style()->standardIcon(QStyle::SP_MessageBoxQuestion))
            .pixmap(size, size));
    picture->setAlignment(Qt::AlignTop);

    // Four lines as they were written, line breaks included.
    auto* text = new QLabel(this);
    text->setObjectName("questionLabel");
    // Plain text, so the four lines and their breaks appear exactly as written.
    text->setTextFormat(Qt::PlainText);
    text->setText("Tandrel can automatically assume that all \n"
                  "files are to be resumed by default so that you\n"
                  "don't have to press resume on each file.\n"
                  "Would you like to enable this feature?");

    dontAsk_ = new QCheckBox("Don't ask again", this);
    dontAsk_->setObjectName("dontAskCheck");
    yes_ = new QPushButton("&Yes", this);
    yes_->setObjectName("yesButton");
    no_ = new QPushButton("&No", this);
    no_->setObjectName("noButton");
    bindDialogKeys(this, yes_, no_);
    connect(yes_, &QPushButton::clicked, this, &AutoResumeQuestion::accept);
    connect(no_, &QPushButton::clicked, this, &AutoResumeQuestion::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dontAsk_);
    buttons->addStretch(1);
    buttons->addWidget(yes_);
    buttons->addWidget(no_);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(16);
    grid->addWidget(picture, 0, 0);
    grid->addWidget(text, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Releases an asker still waiting, without an answer, when the window is destroyed.
AutoResumeQuestion::~AutoResumeQuestion() {
    if (reply_)
        reply_->abandon();
}

void AutoResumeQuestion::ask(std::shared_ptr<AnswerSlot<AutoresumeChoice>> reply) {
    // An earlier unanswered question is abandoned, not answered No.
    if (reply_)
        reply_->abandon();
    reply_ = std::move(reply);
    // Cleared on each ask so that a tick from an earlier question does not carry over.
    dontAsk_->setChecked(false);
    yes_->setFocus();
    // open() shows the window modally but returns at once. The answer arrives later through the
    // slot.
    open();
}

void AutoResumeQuestion::abandonQuestion() {
    // The slot is moved out before abandon runs, so questionOpen is already false by then.
    if (auto reply = std::move(reply_))
        reply->abandon();
    hide();
}

void AutoResumeQuestion::accept() {
    // Yes ignores the check box; only a refusal reads it.
    finish(AutoresumeChoice::Yes);
    QDialog::accept();
}

void AutoResumeQuestion::reject() {
    finish(dontAsk_->isChecked() ? AutoresumeChoice::NoDontAskAgain : AutoresumeChoice::No);
    QDialog::reject();
}

// Moving the slot out means a later accept or reject finds it empty and answers nothing.
void AutoResumeQuestion::finish(AutoresumeChoice choice) {
    if (auto reply = std::move(reply_))
        reply->answer(choice);
}

} // namespace tandrel
