#pragma once
// What the five steps of the synchronisation wizard share: one size, the bold heading
// "Syncronization Step n of 5" (also the caption), a subheading, the step's own contents and
// the bottom row "Back", "Next", "Start", "Cancel", of which each step enables its own. The
// close box counts as Cancel.

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tandrel {

class SyncStepForm : public QDialog {
    Q_OBJECT
public:
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* heading() const { return heading_; }
    QLabel* subheading() const { return subheading_; }

    // Shows this step where `previous` was (centred on the screen when there is none).
    void showAt(const QWidget* previous);

Q_SIGNALS:
    void backClicked();
    void nextClicked();
    void startClicked();
    void cancelClicked();

public Q_SLOTS:
    void reject() override; // Esc and the close box: Cancel

protected:
    SyncStepForm(int step, const QString& subheading, QWidget* parent);
    // Where the step puts its contents.
    QVBoxLayout* body() const { return body_; }
    // Enables the step's buttons; `defaultButton` is the one Enter presses.
    void useButtons(std::initializer_list<QPushButton*> enabled, QPushButton* defaultButton);
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* heading_ = nullptr;
    QLabel* subheading_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
