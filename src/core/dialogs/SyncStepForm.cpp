/*
 * Base for the five wizard step windows. Each is a fixed-size, non-modal dialog with a heading, a
 * subheading, a body layout that subclasses fill, and four buttons that only emit signals. All
 * buttons start disabled, and a subclass enables its own and binds the keys through useButtons.
 * showAt puts a step where the previous one stood. Steps never close themselves: Esc and the close
 * box go through reject, which emits cancelClicked only when Cancel is enabled.
 */
#include "core/dialogs/SyncStepForm.h"

#include "qtplatform/windows/DialogKeys.h"
#include "qtplatform/windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel {

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 380;
} // namespace

SyncStepForm::SyncStepForm(int step, const QString& subheading, QWidget* parent) : QDialog(parent) {
    // For step 3 the title is "Syncronization Step 3 of 5" and the object name is "syncro3".
    const QString title = QString("Syncronization Step %1 of 5").arg(step);
    setObjectName(QString("syncro%1").arg(step));
    setWindowTitle(title);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Every step has the same fixed size, so a step placed at the previous one's position takes
    // the same spot.
    setFixedSize(kWidth, kHeight);

    heading_ = new QLabel(title, this);
    heading_->setObjectName("headingLabel");
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading_->setFont(bold);
    subheading_ = new QLabel(subheading, this);
    subheading_->setObjectName("subheadingLabel");
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    back_ = new QPushButton("Back", this);
    back_->setObjectName("BackButton");
    next_ = new QPushButton("Next", this);
    next_->setObjectName("NextButton");
    start_ = new QPushButton("Start", this);
    start_->setObjectName("StartButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("CancelButton");
    for (QPushButton* b : {back_, next_, start_, cancel_}) {
        b->setEnabled(false);
        // No button is auto-default, so Enter goes only to the default button chosen in
        // useButtons.
        b->setAutoDefault(false);
    }
    connect(back_, &QPushButton::clicked, this, &SyncStepForm::backClicked);
    connect(next_, &QPushButton::clicked, this, &SyncStepForm::nextClicked);
    connect(start_, &QPushButton::clicked, this, &SyncStepForm::startClicked);
    connect(cancel_, &QPushButton::clicked, this, &SyncStepForm::cancelClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {back_, next_, start_, cancel_})
        buttons->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading_);
    outer->addWidget(subheading_);
    outer->addWidget(line);
    body_ = new QVBoxLayout;
    outer->addLayout(body_, 1);
    outer->addLayout(buttons);
}

void SyncStepForm::useButtons(std::initializer_list<QPushButton*> enabled,
                              QPushButton* defaultButton) {
    bool cancels = false;
    for (QPushButton* b : enabled) {
        b->setEnabled(true);
        // Records whether Cancel is among the enabled buttons.
        cancels = cancels || b == cancel_;
    }
    // Escape presses Cancel; the last step has none, and there its only button closes.
    bindDialogKeys(this, defaultButton, cancels ? cancel_ : defaultButton);
}

void SyncStepForm::showAt(const QWidget* previous) {
    if (previous)
        placeAt(this, previous->pos());
    else
        placeCentred(this);
    show();
    raise();
    // activateWindow gives the new step keyboard focus, so its key bindings work at once.
    activateWindow();
}

void SyncStepForm::reject() {
    // QDialog::reject is not called, so Esc never hides a step on its own. With Cancel disabled,
    // nothing happens unless a subclass overrides reject.
    if (cancel_->isEnabled())
        Q_EMIT cancelClicked();
}

void SyncStepForm::closeEvent(QCloseEvent* event) {
    // The wizard decides when a step goes away; the close box only asks for Cancel.
    event->ignore();
    // ignore() keeps the window open; whether it goes away is left to whatever handles
    // cancelClicked.
    reject();
}

} // namespace tandrel
