#pragma once
// Step 4 of the synchronisation wizard: the files being updated, a result per file as it
// comes, and the progress of the current one.

#include "core/dialogs/SyncStepForm.h"
#include "shared/SyncItems.h"

#include <vector>

class QProgressBar;
class QTreeWidget;

namespace tandrel {

class SyncUpdateStep : public SyncStepForm {
    Q_OBJECT
public:
    explicit SyncUpdateStep(QWidget* parent = nullptr);

    // One row per entry: its name, the copy used and "-" until its result comes.
    void setItems(const std::vector<SyncItem>& items);
    // lParam of the engine's message: 1 success, 0 failure, 2 left out.
    void setResult(int row, int outcome, const QString& text);
    void setProgress(int percent);
    QTreeWidget* listView() const { return list_; }
    QProgressBar* progressBar() const { return bar_; }

private:
    QTreeWidget* list_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace tandrel
