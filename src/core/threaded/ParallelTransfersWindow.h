#pragma once
// The "Transferring..." window of the transfer pool: the server, the pool's speed, how many
// workers are connected, what was moved and what remains, and (under "More") one row per
// worker and per queued file. It draws only from the snapshots the pool posts, at most once a
// second, so the transfers never wait for it.
//
// Cancel asks first: everything, or only the selected rows. Its answer becomes an order that
// the pool carries out; the window never stops a worker itself.

#include "core/engine/threaded/ThreadJob.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tandrel {

class TransferAnimation;

class ParallelTransfersWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCompactHeight = 236;
    static constexpr int kMoreHeight = 150;

    struct Hooks {
        std::function<std::string()> host;
        // The two cancel questions; tests answer them without a modal loop. `withCancel` is
        // the Yes/No/Cancel question about the selection.
        std::function<QMessageBox::StandardButton(QWidget*, const QString&, bool withCancel)> ask;
        // The orders, for the pool to carry out.
        std::function<void()> cancelAll;
        std::function<void(CancelSelection)> cancelSelected;
    };
    ParallelTransfersWindow(QWidget* parent, Hooks hooks);

    static const char* const kCancelAllOrSelected;
    static const char* const kCancelAll;

    // Redraws from a snapshot the pool posted.
    void showSnapshot(const ThreadSnapshot& s);

    QLabel* serverLabel() const { return server_; }
    QLabel* speedLabel() const { return speed_; }
    QLabel* threadsLabel() const { return threads_; }
    QLabel* transferredLabel() const { return transferred_; }
    QLabel* remainingLabel() const { return remaining_; }
    QLabel* bottomLine() const { return bottom_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moreButton() const { return more_; }
    QTreeWidget* listView() const { return list_; }
    bool expanded() const { return expanded_; }

public Q_SLOTS:
    void reject() override; // Esc and the close box: the same question as Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelClicked();
    void toggleDetails();
    std::vector<int> selectedRows() const;
    void cancelSelectedNow();

    Hooks hooks_;
    ThreadSnapshot shown_;
    bool expanded_ = false;
    TransferAnimation* animation_ = nullptr;
    QLabel* server_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* threads_ = nullptr;
    QLabel* transferred_ = nullptr;
    QLabel* remaining_ = nullptr;
    QLabel* bottom_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* more_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

} // namespace tandrel
