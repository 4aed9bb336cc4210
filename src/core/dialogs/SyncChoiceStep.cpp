/*
 * Shows step 3 of the synchronisation wizard: the differing files with their name, the copy chosen
 * to win and the remote folder. The user changes those choices through a context menu. items_ and
 * the tree's top-level rows correspond by index, so setItems rebuilds both together and showRow
 * redraws one row from its entry. popupMenu offers actions decided by syncChoicesFor for the
 * current selection. Each action calls markSelected, which changes the selected entries and
 * redraws their rows.
 */
#include "core/dialogs/SyncChoiceStep.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tandrel {

// An empty selection offers nothing. Several rows offer all three actions, and markSelected later
// skips rows lacking the chosen copy. For one row: action Upload with both copies present gives
// useRemote true, useLocal false and dontSync true. Action None with only the local copy gives
// useLocal true and nothing else.
SyncChoices syncChoicesFor(const std::vector<SyncItem>& selected) {
    SyncChoices c;
    if (selected.empty())
        return c;
    c.dontSync = true;
    if (selected.size() > 1) {
        c.useRemote = c.useLocal = true;
        return c;
    }
    const SyncItem& one = selected.front();
    c.useRemote = one.action != SyncAction::Download && one.remoteExists;
    c.useLocal = one.action != SyncAction::Upload && one.localExists;
    c.dontSync = one.action != SyncAction::None;
    return c;
}

QIcon syncActionIcon(SyncAction action) {
    QStyle* style = QApplication::style();
    switch (action) {
    case SyncAction::Download:
        // fromTheme returns the style's stock arrow when the desktop theme has no icon of that
        // name.
        return QIcon::fromTheme("go-down", style->standardIcon(QStyle::SP_ArrowDown));
    case SyncAction::Upload:
        return QIcon::fromTheme("go-up", style->standardIcon(QStyle::SP_ArrowUp));
    case SyncAction::None:
        break;
    }
    // None, and any value not listed, gets the stop icon.
    return QIcon::fromTheme("process-stop", style->standardIcon(QStyle::SP_DialogNoButton));
}

QString syncActionText(SyncAction action) {
    switch (action) {
    case SyncAction::Download:
        return "Remote";
    case SyncAction::Upload:
        return "Local";
    case SyncAction::None:
        break;
    }
    return "None";
}

SyncChoiceStep::SyncChoiceStep(QWidget* parent) : SyncStepForm(3, "Verification step", parent) {
    list_ = new QTreeWidget(this);
    list_->setObjectName("choiceList");
    list_->setAccessibleName("Files that need an update");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({"Filename", "Newest file", "Path"});
    list_->setColumnWidth(0, 200);
    list_->setColumnWidth(1, 100);
    list_->setColumnWidth(2, 130);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = popupMenu();
        // A single row whose action is None and that has no copy offered yields no actions, and no
        // empty menu is shown. The point is mapped from viewport to screen coordinates.
        if (!menu->actions().isEmpty())
            menu->popup(list_->viewport()->mapToGlobal(at));
    });
    // Ctrl+A, or the platform's Select All key, selects every row.
    auto* selectAll = new QShortcut(QKeySequence::SelectAll, list_);
    connect(selectAll, &QShortcut::activated, list_, &QTreeWidget::selectAll);

    body()->addWidget(new QLabel("The following files needs update:", this));
    body()->addWidget(list_, 1);
    body()->addWidget(new QLabel("Press the start button to start syncronization", this));
    useButtons({backButton(), startButton(), cancelButton()}, startButton());
}

void SyncChoiceStep::setItems(const std::vector<SyncItem>& items) {
    // Rows are appended in the same order as items_, so row i always shows items_[i].
    items_ = items;
    list_->clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(items_[i].name));
        // Column 1 (newest file) and the icon are filled by showRow, which markSelected also uses.
        row->setText(2, QString::fromStdString(items_[i].remoteFolder));
        showRow(static_cast<int>(i));
    }
}

void SyncChoiceStep::showRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // row must be a valid index into both the tree and items_.
    const SyncAction action = items_[static_cast<std::size_t>(row)].action;
    item->setText(1, action == SyncAction::None ? QString("None") : syncActionText(action));
    item->setIcon(0, syncActionIcon(action));
}

std::vector<int> SyncChoiceStep::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

QMenu* SyncChoiceStep::popupMenu() {
    // One menu is created lazily and reused; clearing it on each call makes its actions match the
    // current selection.
    if (!popup_)
        popup_ = new QMenu(this);
    popup_->clear();
    std::vector<SyncItem> selected;
    for (int row : selectedRows())
        selected.push_back(items_[static_cast<std::size_t>(row)]);
    const SyncChoices choices = syncChoicesFor(selected);
    auto add = [this](const char* text, SyncAction action) {
        // The action is captured by value. markSelected reads the selection at the moment the item
        // is chosen.
        popup_->addAction(text, this, [this, action] { markSelected(action); });
    };
    if (choices.useRemote)
        add("Use Remote file", SyncAction::Download);
    if (choices.useLocal)
        add("Use Local file", SyncAction::Upload);
    if (choices.dontSync)
        add("Don't syncronize", SyncAction::None);
    return popup_;
}

void SyncChoiceStep::markSelected(SyncAction action) {
    for (int row : selectedRows()) {
        SyncItem& item = items_[static_cast<std::size_t>(row)];
        // A row is not switched to a copy it lacks; switching to None always applies.
        if ((action == SyncAction::Download && !item.remoteExists) ||
            (action == SyncAction::Upload && !item.localExists))
            continue;
        item.action = action;
        showRow(row);
    }
}

} // namespace tandrel
