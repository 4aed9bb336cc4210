/*
 * Step 5 of the synchronisation wizard lists what became of each file, copied from another tree.
 * Its Close button is the base form's Start button, so it emits startClicked, and reject sends Esc
 * and the close box the same way.
 */
#include "core/dialogs/SyncResultStep.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tandrel {

SyncResultStep::SyncResultStep(QWidget* parent) : SyncStepForm(5, "Results step", parent) {
    list_ = new QTreeWidget(this);
    list_->setObjectName("updatedList");
    list_->setAccessibleName("Files updated");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"Filename", "Copy used", "Result"});
    list_->setColumnWidth(0, 200);
    list_->setColumnWidth(1, 80);
    list_->setColumnWidth(2, 100);
    startButton()->setText("Close");
    startButton()->setObjectName("CloseButton");

    body()->addWidget(new QLabel("The following files have being updated:", this));
    body()->addWidget(list_, 1);
    useButtons({startButton()}, startButton());
}

void SyncResultStep::copyRows(const QTreeWidget* from) {
    list_->clear();
    for (int i = 0; i < from->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* source = from->topLevelItem(i);
        auto* row = new QTreeWidgetItem(list_);
        // Only the first three columns and the icon of column 0 are copied.
        for (int c = 0; c < 3; ++c)
            row->setText(c, source->text(c));
        row->setIcon(0, source->icon(0));
    }
}

void SyncResultStep::reject() {
    // Emitting startClicked makes Esc and the close box act exactly like Close.
    Q_EMIT startClicked();
}

} // namespace tandrel
