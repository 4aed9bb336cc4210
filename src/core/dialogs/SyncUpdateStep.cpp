/*
 * Builds step 4 of the sync wizard: a three-column file list, a percent bar, and Cancel as the
 * only enabled button. setItems fills one row per item in vector order and resets the bar.
 * setResult then finds rows by that same index, so the row numbers a caller passes must follow the
 * order of the vector given to setItems. setProgress moves the bar on its own, without touching
 * the list.
 */
#include "core/dialogs/SyncUpdateStep.h"

#include "core/dialogs/SyncChoiceStep.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tandrel {

SyncUpdateStep::SyncUpdateStep(QWidget* parent) : SyncStepForm(4, "Syncronization step", parent) {
    list_ = new QTreeWidget(this);
    list_->setObjectName("updatingList");
    list_->setAccessibleName("Files being updated");
    list_->setRootIsDecorated(false);
    // Rows are for display only; a result shows through the row's text and icon, never through
    // selection.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHeaderLabels({"Filename", "File used", "Result"});
    list_->setColumnWidth(0, 200);
    list_->setColumnWidth(1, 80);
    list_->setColumnWidth(2, 100);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("progressBar");
    bar_->setRange(0, 100);
    bar_->setValue(0);

    body()->addWidget(new QLabel("Please wait while the following files are being updated:", this));
    body()->addWidget(list_, 1);
    body()->addWidget(new QLabel("Transferring:", this));
    body()->addWidget(bar_);
    // Cancel is both the only enabled button and the default one, so Enter also cancels.
    useButtons({cancelButton()}, cancelButton());
}

void SyncUpdateStep::setItems(const std::vector<SyncItem>& items) {
    list_->clear();
    for (const auto& item : items) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(item.name));
        row->setText(1, syncActionText(item.action));
        row->setText(2, "-");
    }
    bar_->setValue(0);
    // Every new list enables Cancel again, whatever state it was left in before.
    cancelButton()->setEnabled(true);
}

void SyncUpdateStep::setResult(int row, int outcome, const QString& text) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // A row index outside the list finds no item, and the result is dropped.
    if (!item)
        return;
    QStyle* style = QApplication::style();
    if (outcome == SyncSucceeded) {
        item->setText(2, "Sucess");
        item->setIcon(0, style->standardIcon(QStyle::SP_DialogApplyButton));
    } else if (outcome == SyncFailed) {
        item->setText(2, text);
        item->setIcon(0, style->standardIcon(QStyle::SP_MessageBoxCritical));
    } else {
        item->setText(2, text);
    }
    // Keeps the row that just got its result in view as results arrive down the list.
    list_->scrollToItem(item);
}

void SyncUpdateStep::setProgress(int percent) {
    // Out-of-range values are pinned to the ends, for example 130 shows as 100 and -5 as 0.
    bar_->setValue(std::clamp(percent, 0, 100));
}

} // namespace tandrel
