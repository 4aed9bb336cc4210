/*
 * Declares the server-to-server progress window, built once and then fed FxpProgress snapshots
 * through showProgress, with accessors for its labels, bar and Cancel button.
 */
#pragma once
// "Server to server transfer": where the master's copy is, file by file.

#include "core/dialogs/ProgressDialog.h"
#include "core/engine/SessionEvents.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tandrel {

class TransferAnimation;

class FxpProgressWindow : public ProgressDialog {
    Q_OBJECT
public:
    explicit FxpProgressWindow(QWidget* parent = nullptr);

    void showProgress(const FxpProgress& p);

    QLabel* fromLabel() const { return from_; }
    QLabel* toLabel() const { return to_; }
    QLabel* fileLabel() const { return file_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    TransferAnimation* animation_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* to_ = nullptr;
    QLabel* file_ = nullptr;
    // status_ has no accessor; it starts at "Transferring..." and after that shows the stage text.
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
