#pragma once
// "Confirm File Replace": the question the engine asks before a transfer writes over a file
// that is already at its target. One instance serves every question of the session; it is
// shown and hidden, never closed. It cannot go away without an answer: its close box answers
// "No to All", so the transfer goes on and asks nothing more.

#include "core/engine/SessionQuestions.h"

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace tandrel {

class ReplaceQuestion : public QDialog {
    Q_OBJECT
public:
    explicit ReplaceQuestion(QWidget* parent = nullptr);
    ~ReplaceQuestion() override;

    // Shows `question` without blocking; the answer word goes into `reply` when the user
    // decides. A question still open is abandoned first.
    void ask(const ToverWriteQuestion& question, std::shared_ptr<AnswerSlot<std::string>> reply);
    bool questionOpen() const { return reply_ != nullptr; }
    // Releases the asker without an answer and hides (the session is going away).
    void abandonQuestion();

    QPushButton* resumeButton() const { return resume_; }
    QPushButton* yesToAllButton() const { return yesToAll_; }
    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPushButton* noToAllButton() const { return noToAll_; }
    QLabel* questionLabel() const { return question_; }
    QLabel* existingSizeLabel() const { return existingSize_; }
    QLabel* existingDateLabel() const { return existingDate_; }
    QLabel* newSizeLabel() const { return newSize_; }
    QLabel* newDateLabel() const { return newDate_; }
    QLabel* existingIcon() const { return existingIcon_; }
    QLabel* newIcon() const { return newIcon_; }

public Q_SLOTS:
    void reject() override; // Esc: the cancel button, "No"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addAnswer(const char* word, QWidget* parent);
    void leaveSection(const std::string& word);

    QLabel* question_ = nullptr;
    QLabel* existingIcon_ = nullptr;
    QLabel* existingSize_ = nullptr;
    QLabel* existingDate_ = nullptr;
    QLabel* newIcon_ = nullptr;
    QLabel* newSize_ = nullptr;
    QLabel* newDate_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* yesToAll_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* noToAll_ = nullptr;
    std::shared_ptr<AnswerSlot<std::string>> reply_;
};

// The icon of a file type chosen by the name alone: nothing on either disk is looked at.
QIcon fileTypeIcon(const QString& fileName);

} // namespace tandrel
