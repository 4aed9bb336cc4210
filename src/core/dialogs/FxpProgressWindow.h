#pragma once
// "Server to server transfer": where the master's copy is, file by file. Cancel (and the close
// box) raise cancelRequested; the owner writes the word the engine looks for. The window stays
// until the engine hides it.

#include "core/engine/SessionEvents.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tandrel {

class TransferAnimation;

class FxpProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit FxpProgressWindow(QWidget* parent = nullptr);

    void showProgress(const FxpProgress& p);

    QLabel* fromLabel() const { return from_; }
    QLabel* toLabel() const { return to_; }
    QLabel* fileLabel() const { return file_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void cancelRequested();

public Q_SLOTS:
    void reject() override; // Esc: Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TransferAnimation* animation_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* to_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
