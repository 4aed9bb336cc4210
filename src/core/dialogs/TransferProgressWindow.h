#pragma once
// The transfer progress window: source and target of the file in progress, speed, bytes
// moved, what remains, a bar for the file and one for the whole transfer. The texts are made
// from the engine's facts (TransferTexts); the window only shows them. Cancel never calls into
// the engine (see ProgressDialog); the close box cancels too but hides the window at once.

#include "core/dialogs/ProgressDialog.h"
#include "core/dialogs/TransferTexts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tandrel {

class TransferAnimation;

class TransferProgressWindow : public ProgressDialog {
    Q_OBJECT
public:
    explicit TransferProgressWindow(QWidget* parent = nullptr);

    // The texts of a transfer that is only starting; the file bar keeps its value.
    void showEstimating();
    // Copies `p` into the controls; with `statusOnly` only the bottom line.
    void applyProgress(const TtransferProgress& p, bool statusOnly);

    QLabel* fromLabel() const { return from_; }
    QLabel* toLabel() const { return to_; }
    QLabel* speedLabel() const { return speed_; }
    QLabel* receivedLabel() const { return received_; }
    QLabel* sentLabel() const { return sent_; }
    QLabel* remainingLabel() const { return remaining_; }
    QLabel* bottomLine() const { return bottom_; }
    QProgressBar* currentBar() const { return current_; }
    QProgressBar* allBar() const { return all_; }
    QPushButton* cancelButton() const { return cancel_; }
    TransferAnimation* animation() const { return animation_; }

public Q_SLOTS:
    void reject() override; // Esc: Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelClick();

    TransferAnimation* animation_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* to_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* received_ = nullptr;
    QLabel* sent_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* bottom_ = nullptr;
    QProgressBar* current_ = nullptr;
    QProgressBar* all_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
