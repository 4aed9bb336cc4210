/*
 * Builds a modal warning that shows an unknown server key's type and SHA-256 fingerprint, and
 * sends the user's verdict into an AnswerSlot. ask stores the slot, fills the labels and shows the
 * dialog. Trust once, Trust always and every reject path go through finish, which moves the slot
 * out so each question is answered at most once. If a question is still open, a new ask first
 * answers it with Cancel.
 */
#include "core/dialogs/HostKeyDialog.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

namespace {

// What the server sent is shown as text, never read as markup.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

} // namespace

HostKeyDialog::HostKeyDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("HostKeyWind");
    setWindowTitle("Unknown host key");
    // The login waits for the answer.
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    // The icon uses the style's message-box icon size, so it matches standard message boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    heading_ = valueLabel(this, "HeadingLabel");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    keyType_ = valueLabel(this, "KeyTypeLabel");
    fingerprint_ = valueLabel(this, "FingerprintLabel");
    // The fingerprint stays on one line in a fixed-width font, so it can be compared character by
    // character.
    fingerprint_->setWordWrap(false);
    fingerprint_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* form = new QFormLayout;
    form->addRow("Key type:", keyType_);
    form->addRow("SHA-256 fingerprint:", fingerprint_);

    auto* advice = new QLabel(
        "This is the first connection to this server, or its key was never stored. Trust it "
        "only if you know that this is your server's key, for example because its "
        "administrator gave you the same fingerprint. \"Trust always\" adds the key to your "
        "known_hosts file; should the server ever show another key, the connection is refused.",
        this);
    advice->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    once_ = buttons->addButton("Trust &once", QDialogButtonBox::AcceptRole);
    once_->setObjectName("TrustOnceButton");
    always_ = buttons->addButton("Trust &always", QDialogButtonBox::AcceptRole);
    always_->setObjectName("TrustAlwaysButton");
    cancel_ = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel_->setObjectName("CancelButton");
    // Enter must never trust by accident.
    once_->setAutoDefault(false);
    always_->setAutoDefault(false);
    // Cancel is passed for both key roles of bindDialogKeys, and neither trust button gets a key.
    bindDialogKeys(this, cancel_, cancel_);
    connect(once_, &QPushButton::clicked, this, [this] {
        // finish runs before accept, so the slot is answered and emptied before the dialog closes.
        finish(HostKeyAnswer::TrustOnce);
        QDialog::accept();
    });
    connect(always_, &QPushButton::clicked, this, [this] {
        finish(HostKeyAnswer::TrustAlways);
        QDialog::accept();
    });
    // Goes to the override rather than QDialog::reject, so Cancel also answers the slot.
    connect(cancel_, &QPushButton::clicked, this, &HostKeyDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(heading_);
    text->addSpacing(6);
    text->addLayout(form);
    text->addSpacing(6);
    text->addWidget(advice);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addWidget(buttons);
    setMinimumWidth(520);
}

void HostKeyDialog::ask(const HostKeyQuestion& q,
                        std::shared_ptr<AnswerSlot<HostKeyAnswer>> reply) {
    if (reply_)
        reply_->answer(HostKeyAnswer::Cancel);
    reply_ = std::move(reply);
    // Port 22 is left out of the heading: host h on port 22 reads "h", and on port 2222 reads "h
    // port 2222".
    const std::string where = q.port == 22 ? q.host : q.host + " port " + std::to_string(q.port);
    heading_->setText(QString::fromStdString("The host key of " + where + " is not known."));
    keyType_->setText(QString::fromStdString(q.keyType));
    fingerprint_->setText(QString::fromStdString(q.sha256Fingerprint));
    // adjustSize refits the window to the lengths of the new heading and fingerprint.
    adjustSize();
    show();
    raise();
    activateWindow();
    // Focus starts on Cancel, so keyboard input does not land on a trust button.
    cancel_->setFocus();
}

void HostKeyDialog::reject() {
    // Esc, the close box and Cancel all reach this override, so each of them answers Cancel.
    finish(HostKeyAnswer::Cancel);
    QDialog::reject();
}

void HostKeyDialog::finish(HostKeyAnswer answer) {
    // An empty reply_ means the question has already been answered, so nothing is sent twice.
    if (auto reply = std::move(reply_))
        reply->answer(answer);
}

} // namespace tandrel
