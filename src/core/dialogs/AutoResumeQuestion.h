#pragma once
// "Auto-resume?": offered after the user chose Resume by hand, while resuming is not yet
// decided for good. Modal, but the window's handler does not wait for it: the engine waits on
// the reply instead, so the session window keeps handling its messages meanwhile. The choice
// is only reported; the engine stores it.

#include "core/engine/SessionQuestions.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QPushButton;

namespace tandrel {

class AutoResumeQuestion : public QDialog {
    Q_OBJECT
public:
    explicit AutoResumeQuestion(QWidget* parent = nullptr);
    ~AutoResumeQuestion() override;

    // Opens the offer with the check box cleared; the AutoresumeChoice goes into `reply`.
    void ask(std::shared_ptr<AnswerSlot<AutoresumeChoice>> reply);
    bool questionOpen() const { return reply_ != nullptr; }
    // Releases the asker without an answer and hides (the session is going away).
    void abandonQuestion();

    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QCheckBox* dontAskAgain() const { return dontAsk_; }

public Q_SLOTS:
    void accept() override; // &Yes
    void reject() override; // &No, Esc and the close box

private:
    void finish(AutoresumeChoice choice);

    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QCheckBox* dontAsk_ = nullptr;
    std::shared_ptr<AnswerSlot<AutoresumeChoice>> reply_;
};

} // namespace tandrel
