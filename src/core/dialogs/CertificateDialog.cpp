/*
 * Lays out and runs the warning for a certificate the system does not vouch for. The constructor
 * builds plain-text labels for the server's details, the advice text and three buttons. ask fills
 * the labels from a CertificateQuestion, keeps the AnswerSlot and shows the window. Each of the
 * buttons, and Esc and the close box through reject, reaches finish, which passes on only the
 * first answer. A question replaced by a new one is answered Cancel rather than abandoned.
 */
#include "core/dialogs/CertificateDialog.h"

#include "core/engine/ServerCertificate.h"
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

// Everything here comes from the server: it is shown as text, never read as markup.
QLabel* valueLabel(QWidget* parent, const char* name) {
    // Plain text, so markup in a server's names such as "<b>" shows as characters. The labels are
    // selectable so the user can copy a value, such as the fingerprint.
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

} // namespace

CertificateDialog::CertificateDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("CertificateWind");
    setWindowTitle("Unknown certificate");
    // The engine waits for the answer; nothing else in the session can go on meanwhile.
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    // The heading also goes through valueLabel, because it carries the host name.
    heading_ = valueLabel(this, "HeadingLabel");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    problem_ = valueLabel(this, "ProblemLabel");

    subject_ = valueLabel(this, "SubjectLabel");
    issuer_ = valueLabel(this, "IssuerLabel");
    validFrom_ = valueLabel(this, "ValidFromLabel");
    validUntil_ = valueLabel(this, "ValidUntilLabel");
    fingerprint_ = valueLabel(this, "FingerprintLabel");
    // The line breaks come from fingerprintInLines. A fixed-width font keeps every character the
    // same width, so the lines can be compared column by column.
    fingerprint_->setWordWrap(false);
    fingerprint_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* form = new QFormLayout;
    form->addRow("Issued to:", subject_);
    form->addRow("Issued by:", issuer_);
    form->addRow("Valid from:", validFrom_);
    form->addRow("Valid until:", validUntil_);
    form->addRow("SHA-256 fingerprint:", fingerprint_);

    auto* advice = new QLabel(
        "Trust it only if you know that this is your server's certificate, for example because "
        "its administrator gave you the same fingerprint. \"Trust always\" stores the "
        "fingerprint with this server; should the server ever show another certificate, the "
        "connection is refused.",
        this);
    advice->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    // Both trust buttons share AcceptRole. Which choice is made depends on the button's own
    // connection below, not on its role.
    once_ = buttons->addButton("Trust &once", QDialogButtonBox::AcceptRole);
    once_->setObjectName("TrustOnceButton");
    always_ = buttons->addButton("Trust &always", QDialogButtonBox::AcceptRole);
    always_->setObjectName("TrustAlwaysButton");
    cancel_ = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel_->setObjectName("CancelButton");
    // Enter must never trust by accident.
    once_->setAutoDefault(false);
    always_->setAutoDefault(false);
    bindDialogKeys(this, cancel_, cancel_);
    // These call QDialog::accept directly, since only reject is overridden. finish runs first, so
    // the slot is answered before the window closes.
    connect(once_, &QPushButton::clicked, this, [this] {
        finish(CertificateChoice::TrustOnce);
        QDialog::accept();
    });
    connect(always_, &QPushButton::clicked, this, [this] {
        finish(CertificateChoice::TrustAlways);
        QDialog::accept();
    });
    // Cancel goes through the overridden reject, the same path as Esc and the close box.
    connect(cancel_, &QPushButton::clicked, this, &CertificateDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(heading_);
    text->addWidget(problem_);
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
    setMinimumWidth(560);
}

void CertificateDialog::ask(const CertificateQuestion& q,
                            std::shared_ptr<AnswerSlot<CertificateChoice>> reply) {
    // The earlier asker gets Cancel before its slot is replaced, so it is not left without an
    // answer.
    if (reply_)
        reply_->answer(CertificateChoice::Cancel);
    reply_ = std::move(reply);
    heading_->setText(
        QString::fromStdString("The certificate of " + q.host + " is not trusted by this system."));
    problem_->setText(QString::fromStdString("Reason: " + q.problem));
    subject_->setText(QString::fromStdString(q.subject));
    issuer_->setText(QString::fromStdString(q.issuer));
    validFrom_->setText(QString::fromStdString(q.validFrom));
    validUntil_->setText(QString::fromStdString(q.validUntil));
    fingerprint_->setText(QString::fromStdString(fingerprintInLines(q.sha256)));
    // Resizes to the new text, whose length depends on each certificate.
    adjustSize();
    // show, not exec: the window is modal but ask returns at once, and the choice comes later
    // through the slot.
    show();
    raise();
    activateWindow();
    // Focus starts on Cancel, so a key pressed without looking lands on Cancel.
    cancel_->setFocus();
}

void CertificateDialog::reject() {
    finish(CertificateChoice::Cancel);
    QDialog::reject();
}

void CertificateDialog::finish(CertificateChoice choice) {
    // The slot is moved out, so once the first answer is given, any later call finds nothing to
    // answer.
    if (auto reply = std::move(reply_))
        reply->answer(choice);
}

} // namespace tandrel
