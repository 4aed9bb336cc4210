#pragma once
// Step 3 of the synchronisation wizard: the files that differ, with the copy that is to win.
// The pop-up menu changes that for the selected rows.

#include "core/dialogs/SyncStepForm.h"
#include "shared/SyncItems.h"

#include <vector>

class QMenu;
class QTreeWidget;

namespace tandrel {

// What the pop-up menu offers for the selected rows.
struct SyncChoices {
    bool useRemote = false;
    bool useLocal = false;
    bool dontSync = false;
};
// One row: the choice it lacks and "Don't syncronize" (both copies for a row left out);
// several rows: all three. A copy that does not exist is never offered for a single row.
SyncChoices syncChoicesFor(const std::vector<SyncItem>& selected);

class SyncChoiceStep : public SyncStepForm {
    Q_OBJECT
public:
    explicit SyncChoiceStep(QWidget* parent = nullptr);

    // One row per entry, in order; the rows keep the entries' actions.
    void setItems(const std::vector<SyncItem>& items);
    // The entries with the actions the user chose.
    const std::vector<SyncItem>& items() const { return items_; }
    QTreeWidget* listView() const { return list_; }
    // The pop-up menu for the selection as it is now (for tests and the context menu).
    QMenu* popupMenu();
    // Marks the selected rows; a row without the chosen copy keeps its action.
    void markSelected(SyncAction action);

private:
    void showRow(int row);
    std::vector<int> selectedRows() const;

    QTreeWidget* list_ = nullptr;
    QMenu* popup_ = nullptr;
    std::vector<SyncItem> items_;
};

// The picture of a row for its action: 0 remote, 1 local, 2 none.
QIcon syncActionIcon(SyncAction action);
// "Remote", "Local", "None".
QString syncActionText(SyncAction action);

} // namespace tandrel
