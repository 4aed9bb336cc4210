#pragma once
// "Live Tip": one hint about the program at a time, shown when a session starts while the user
// has tips switched on. Next and Previous browse the list without moving the stored place.

#include "qtplatform/windows/MessageBoxes.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tandrel {

struct TipList;

class TipWindow : public QDialog {
    Q_OBJECT
public:
    explicit TipWindow(QWidget* parent = nullptr);

    // Shows tip `number`, or the next one after the stored place for -1. Nothing happens while
    // tips are switched off.
    void ShowTip(int number);
    // The tip on show (tipNumberEdit).
    int shownTip() const;
    // Tests answer the boxes.
    void setMessageBoxes(MessageBoxes boxes) { boxes_ = std::move(boxes); }

    QPlainTextEdit* memo() const { return memo_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* previousButton() const { return previous_; }
    QCheckBox* dontShowBox() const { return dontShow_; }

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    const TipList& tips() const;

    MessageBoxes boxes_ = MessageBoxes::standard();
    QPlainTextEdit* memo_ = nullptr;
    QLineEdit* number_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QCheckBox* dontShow_ = nullptr;
};

} // namespace tandrel
