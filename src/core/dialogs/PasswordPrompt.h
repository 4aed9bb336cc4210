#pragma once
// The password prompt the engine opens when a login needs a password it does not have. It is
// not modal: the session window stays usable while it is open. It cannot go away without an
// answer: its close box answers Cancel.

#include "core/engine/SessionQuestions.h"

#include <QDialog>
#include <memory>
#include <string>

class QLineEdit;
class QLabel;
class QPushButton;

namespace tandrel {

class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPrompt(QWidget* parent = nullptr);

    // Shows the prompt for `user`; the answer (a PasswordAnswer) goes into `reply` when the
    // prompt closes. A question still open is answered Cancel first.
    void ask(const std::string& user, std::shared_ptr<AnswerSlot<PasswordAnswer>> reply);
    // The same for the passphrase of the user's SSH key file.
    void askPassphrase(const std::string& keyFile,
                       std::shared_ptr<AnswerSlot<PasswordAnswer>> reply);

    QLineEdit* passwordEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

public Q_SLOTS:
    void accept() override;
    void reject() override; // Cancel, Esc and the close box

private:
    void finish(PasswordAnswer answer);
    void open(std::shared_ptr<AnswerSlot<PasswordAnswer>> reply);

    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::shared_ptr<AnswerSlot<PasswordAnswer>> reply_;
};

} // namespace tandrel
