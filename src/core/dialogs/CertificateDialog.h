#pragma once
// The window the engine opens when a server shows a certificate that the system does not vouch
// for and the user never trusted: who it names, who signed it, how long it holds and its
// fingerprint, so the user can compare that with one the server's administrator gave them.
// Trust once, Trust always or Cancel; Cancel is the default, and Esc and the close box answer it.

#include "core/engine/SessionQuestions.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace tandrel {

class CertificateDialog : public QDialog {
    Q_OBJECT
public:
    explicit CertificateDialog(QWidget* parent = nullptr);

    // Shows the certificate; the CertificateChoice goes into `reply` when the window closes. A
    // question still open is answered Cancel first.
    void ask(const CertificateQuestion& question,
             std::shared_ptr<AnswerSlot<CertificateChoice>> reply);

    QLabel* subjectLabel() const { return subject_; }
    QLabel* issuerLabel() const { return issuer_; }
    QLabel* validFromLabel() const { return validFrom_; }
    QLabel* validUntilLabel() const { return validUntil_; }
    QLabel* fingerprintLabel() const { return fingerprint_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* trustOnceButton() const { return once_; }
    QPushButton* trustAlwaysButton() const { return always_; }
    QPushButton* cancelButton() const { return cancel_; }

public Q_SLOTS:
    void reject() override; // Cancel, Esc and the close box

private:
    void finish(CertificateChoice choice);

    QLabel* heading_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* subject_ = nullptr;
    QLabel* issuer_ = nullptr;
    QLabel* validFrom_ = nullptr;
    QLabel* validUntil_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QPushButton* once_ = nullptr;
    QPushButton* always_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::shared_ptr<AnswerSlot<CertificateChoice>> reply_;
};

} // namespace tandrel
