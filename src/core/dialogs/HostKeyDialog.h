#pragma once
// The window an SFTP login opens when the server's host key is one that known_hosts does not
// vouch for: the server, the key's type and its SHA-256 fingerprint, so the user can compare it
// with the one the server's administrator gave them (`ssh-keygen -lf` prints the same form).
// Trust once, Trust always (the key goes into known_hosts) or Cancel; Cancel is the default,
// and Esc and the close box answer it.

#include "core/engine/SessionQuestions.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace tandrel {

class HostKeyDialog : public QDialog {
    Q_OBJECT
public:
    explicit HostKeyDialog(QWidget* parent = nullptr);

    // Shows the key; the answer goes into `reply` when the window closes. A question still
    // open is answered Cancel first.
    void ask(const HostKeyQuestion& question, std::shared_ptr<AnswerSlot<HostKeyAnswer>> reply);

    QLabel* headingLabel() const { return heading_; }
    QLabel* keyTypeLabel() const { return keyType_; }
    QLabel* fingerprintLabel() const { return fingerprint_; }
    QPushButton* trustOnceButton() const { return once_; }
    QPushButton* trustAlwaysButton() const { return always_; }
    QPushButton* cancelButton() const { return cancel_; }

public Q_SLOTS:
    void reject() override; // Cancel, Esc and the close box

private:
    void finish(HostKeyAnswer answer);

    QLabel* heading_ = nullptr;
    QLabel* keyType_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QPushButton* once_ = nullptr;
    QPushButton* always_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::shared_ptr<AnswerSlot<HostKeyAnswer>> reply_;
};

} // namespace tandrel
