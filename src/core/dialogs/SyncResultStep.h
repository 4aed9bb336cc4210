#pragma once
// Step 5 of the synchronisation wizard: what became of each file. Its only button, Close,
// sits where Start is; Enter, Esc and the close box all close.

#include "core/dialogs/SyncStepForm.h"

class QTreeWidget;

namespace tandrel {

class SyncResultStep : public SyncStepForm {
    Q_OBJECT
public:
    explicit SyncResultStep(QWidget* parent = nullptr);

    // The rows of step 4 as they stand (name, copy used, result, picture).
    void copyRows(const QTreeWidget* from);
    QTreeWidget* listView() const { return list_; }
    QPushButton* closeButton() const { return startButton(); }

public Q_SLOTS:
    void reject() override;

private:
    QTreeWidget* list_ = nullptr;
};

} // namespace tandrel
