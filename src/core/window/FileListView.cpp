/*
 * Builds the file list as a stacked widget holding a tree view for the details style and one list
 * view for the icon and list styles, both on one FileListModel and one selection model, so
 * switching styles keeps the rows and the selection. A listing enters through showListing,
 * listChange drops the hidden entries and resets the model with the indexes of the rows it keeps,
 * and the status texts are sent from there and from selectionChanged. Sorting only reorders the
 * model's index vector. listBusy_ is set around every model reset so that the selection signals
 * the reset fires are not read as the user's.
 */
#include "core/window/FileListView.h"

#include "core/engine/Listing.h"
#include "core/window/FileListActions.h"
#include "core/window/FileListKeys.h"
#include "core/window/FileListModel.h"
#include "qtplatform/shell/IconCache.h"
#include "shared/Formatting.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <exception>

namespace tandrel {

namespace {

// One default width per column, in the order of FileListModel::Column; the five entries must match
// Columns, since the constructor's loop indexes this array.
constexpr int kColumnWidths[] = {200, 100, 100, 100, 80};

QString fromStd(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// Only exactly one shown row takes the singular: (1,0) gives "1 object", (3,2) gives "3 objects (2
// hidden)", and (0,0) gives "0 objects".
QString objectCountText(int shown, int hidden) {
    if (shown == 1)
        return hidden > 0 ? QString("1 object (%1 hidden)").arg(hidden) : QString("1 object");
    if (hidden > 0)
        return QString("%1 objects (%2 hidden)").arg(shown).arg(hidden);
    return QString("%1 objects").arg(shown);
}

QString selectionCountText(int count) {
    return count == 1 ? QString("1 object selected") : QString("%1 objects selected").arg(count);
}

// icons_ is made in the initializer list, before the model that holds a reference to it.
FileListView::FileListView(QWidget* parent)
    : QStackedWidget(parent), icons_(std::make_unique<IconCache>()) {
    setObjectName("fileList");
    model_ = new FileListModel(*icons_, this);

    details_ = new QTreeView(this);
    details_->setObjectName("detailsView");
    details_->setAccessibleName(tr("Files"));
    details_->setModel(model_);
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    // Lets the view skip measuring every row of a large folder.
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSortingEnabled(false);
    details_->setIconSize(QSize(16, 16));
    QHeaderView* header = details_->header();
    header->setMinimumSectionSize(10);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    for (int i = 0; i < FileListModel::Columns; ++i)
        header->resizeSection(i, kColumnWidths[i]);
    // A cut date is useless, and its width depends on the font: it is fitted whole.
    const int dateWidth = details_->fontMetrics().horizontalAdvance("0000-00-00 00:00") + 16;
    // The larger of the default width and the sample date's width plus 16 pixels wins, so a wide
    // font widens the column but a narrow one never shrinks it below the default.
    header->resizeSection(FileListModel::DateColumn,
                          std::max(kColumnWidths[FileListModel::DateColumn], dateWidth));
    // A header click sorts by the column's caption, which sortItems maps back to a sort key, so
    // the model's captions and the sort texts must stay the same words.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        sortItems(model_->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
    });

    items_ = new QListView(this);
    items_->setObjectName("itemsView");
    items_->setAccessibleName(tr("Files"));
    items_->setModel(model_);
    // The list view shares the details view's selection model, so the one selectionChanged
    // connection below covers clicks in either view.
    items_->setSelectionModel(details_->selectionModel());
    items_->setUniformItemSizes(true);
    items_->setResizeMode(QListView::Adjust);

    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(items_)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        // No click or key opens an editor; renaming starts only through startRename, which calls
        // edit() itself.
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid())
                Q_EMIT itemDoubleClicked();
        });
        addWidget(v);
    }
    connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileListView::selectionChanged);

    // Queued: setData emits while the editor is still committing, and a handler that rebuilds the
    // rows must not reset the model under it.
    connect(model_, &FileListModel::renameRequested, this, &FileListView::renameRequested,
            Qt::QueuedConnection);

    // FileListKeys takes this view as its QObject parent, so it is freed with the view.
    connect(new FileListKeys(*this, details_, items_), &FileListKeys::backKeyPressed, this,
            &FileListView::backKeyPressed);
    // Must exist before the first applyViewStyle call below, which checks the style's menu item
    // through actions_.
    actions_ = new FileListActions(this);
    // The user's choice: shown and stored for the next session.
    connect(actions_, &FileListActions::styleChosen, this, [this](int style) {
        applyViewStyle(style);
        try {
            // style_ is the normalized style, so an unknown number is stored as details; a failure
            // to store is only traced.
            setViewStyle(style_);
        } catch (const std::exception& e) {
            debugTrace(std::string("View style not stored: ") + e.what());
        }
    });
    connect(actions_, &FileListActions::arrangeChosen, this, &FileListView::sortItems);
    applyViewStyle(DetailsStyle);
}

// Deleting details_ and items_ also removes them from the stack before the model goes.
FileListView::~FileListView() {
    // The views ask the model for icons until they go, and the icon cache is ours, not a
    // child: views and model are freed first.
    delete details_;
    delete items_;
    delete model_;
}

QAbstractItemView* FileListView::currentView() const {
    return style_ == DetailsStyle ? static_cast<QAbstractItemView*>(details_)
                                  : static_cast<QAbstractItemView*>(items_);
}

void FileListView::applyViewStyle(int style) {
    // Only 0 and 2 are kept; any other number, such as 1, becomes DetailsStyle (3).
    style_ = style == IconStyle || style == ListStyle ? style : DetailsStyle;
    if (style_ == IconStyle) {
        items_->setViewMode(QListView::IconMode);
        items_->setMovement(QListView::Static);
        items_->setIconSize(QSize(32, 32));
        items_->setGridSize(QSize(100, 70));
        items_->setWordWrap(true);
        items_->setSpacing(4);
    } else if (style_ == ListStyle) {
        items_->setViewMode(QListView::ListMode);
        items_->setIconSize(QSize(16, 16));
        items_->setGridSize(QSize());
        items_->setWordWrap(false);
        items_->setSpacing(1);
        // Columns that fill downwards first, like a file manager's list.
        items_->setFlow(QListView::TopToBottom);
        items_->setWrapping(true);
    }
    // The details style leaves items_ as it was; only the icon and list styles reconfigure it.
    QWidget* shown = style_ == DetailsStyle ? static_cast<QWidget*>(details_) : items_;
    // Keyboard focus moves to the newly shown view only if the old one had it.
    const bool hadFocus = currentWidget() && currentWidget()->hasFocus();
    setCurrentWidget(shown);
    if (hadFocus)
        shown->setFocus();
    actions_->showStyle(style_);
}

void FileListView::showListing(std::shared_ptr<const Listing> listing, const std::string& path) {
    // A null listing is shown as an empty folder, so listChange can always dereference it.
    listChange(listing ? std::move(listing) : std::make_shared<const Listing>(), path, false);
}

void FileListView::refreshStatus(const std::string& path) {
    // Reuses the shown listing with statusOnly set: the rows are filtered again to count the
    // hidden ones, but the model is not reset.
    listChange(model_->listing(), path, true);
}

void FileListView::listChange(std::shared_ptr<const Listing> listing, const std::string& path,
                              bool statusOnly) {
    // A model reset clears the selection, and selectionChanged must ignore that until the counts
    // below are set.
    listBusy_ = true;
    path_ = path;
    std::vector<int> kept;
    kept.reserve(listing->rows().size());
    int hidden = 0;
    const auto& rows = listing->rows();
    // Most hosts hide nothing: a big folder then costs no look-up per row.
    const bool hidesAny = !hidden_.names().empty() || !hidden_.extensions().empty();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each hidden entry is left out of kept and counted; the pane line is sent only when
        // hiddenNoticeOn_ is set.
        if (hidesAny && hidden_.bannedFile(rows[i].name, path)) {
            if (hiddenNoticeOn_)
                Q_EMIT hiddenEntrySkipped("Skipping hidden file " + fromStd(rows[i].name));
            debugTrace("Skipping hidden file: " + rows[i].name);
            ++hidden;
        } else {
            kept.push_back(static_cast<int>(i));
        }
    }
    if (!statusOnly)
        model_->reset(listing, std::move(kept));
    hiddenCount_ = hidden;
    selectedCount_ = 0;
    selectedBytes_ = 0;
    // The total is clamped before the signed cast, so a sum above INT64_MAX is shown as INT64_MAX
    // and never as a negative size.
    Q_EMIT statusChanged(objectCountText(model_->rowCount(), hidden),
                         QString::fromStdString(formatSize(static_cast<std::int64_t>(
                             std::min<std::uint64_t>(listing->totalSize(), INT64_MAX)))));
    // Turned back on after every call, so a caller that clears it silences the hidden-entry lines
    // of that one call only.
    hiddenNoticeOn_ = true;
    listBusy_ = false;
}

std::vector<int> FileListView::selectedRows() const {
    // Ranges may overlap when both the list and the details view selected (a row there is
    // one range per column block), so rows are merged before they are counted.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& r : details_->selectionModel()->selection())
        spans.emplace_back(r.top(), r.bottom());
    // Spans sort by top, then bottom; next is the first row not yet output. For (0,2) and (1,4)
    // this gives 0, 1, 2, then 3, 4, with next ending at 5.
    std::sort(spans.begin(), spans.end());
    std::vector<int> out;
    int next = 0;
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            out.push_back(row);
        next = std::max(next, bottom + 1);
    }
    return out;
}

void FileListView::selectionChanged() {
    // Ignores the selection changes that resets and reorders cause.
    if (listBusy_)
        return;
    const std::vector<int> rows = selectedRows();
    selectedCount_ = static_cast<int>(rows.size());
    selectedBytes_ = 0;
    for (int row : rows)
        selectedBytes_ += model_->rowAt(row).size;
    // An empty selection shows the folder's totals again through refreshStatus, with the notice
    // off so hidden entries are not reported a second time.
    if (selectedCount_ == 0) {
        // Back to the folder's totals, without reporting the hidden entries again.
        hiddenNoticeOn_ = false;
        refreshStatus(path_);
        return;
    }
    Q_EMIT statusChanged(selectionCountText(selectedCount_),
                         QString::fromStdString(formatSize(selectedBytes_)));
}

void FileListView::sortItems(const QString& key) {
    // A copy: sortRows works on it, and reorder then hands it to the model. An unknown key skips
    // sorting, but the model is still reset.
    std::vector<int> order = model_->order();
    if (const auto k = sortKeyFromText(key.toStdString()))
        sortRows(order, model_->listing()->rows(), *k, toggles_.take(*k), model_->types());
    // reorder resets the model, which drops the selection; if there was one, the status goes back
    // to the folder's totals.
    const bool hadSelection = selectedCount_ != 0;
    listBusy_ = true;
    model_->reorder(std::move(order));
    listBusy_ = false;
    if (hadSelection) {
        selectedCount_ = 0;
        selectedBytes_ = 0;
        hiddenNoticeOn_ = false;
        refreshStatus(path_);
    }
}

void FileListView::selectOnly(int row) {
    QItemSelectionModel* sel = details_->selectionModel();
    // An out-of-range row, such as -1, clears the selection instead.
    if (row < 0 || row >= model_->rowCount()) {
        sel->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Sets the current index and selects the whole row across all columns in one step, then
    // scrolls the visible view to it.
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    currentView()->scrollTo(index);
}

void FileListView::selectAllRows() {
    // Acts on the visible view; the shared selection model carries the selection to the other
    // view.
    currentView()->selectAll();
}

void FileListView::invertSelection() {
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    // Toggling the rectangle of every row and column flips each cell, so selected rows become
    // unselected and the rest become selected.
    const QItemSelection all(model_->index(0, 0),
                             model_->index(rows - 1, FileListModel::Columns - 1));
    details_->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

bool FileListView::startRename() {
    const std::vector<int> rows = selectedRows();
    // Renaming needs exactly one selected row; none or several give false.
    if (rows.size() != 1)
        return false;
    const QModelIndex index = model_->index(rows.front(), FileListModel::NameColumn);
    QAbstractItemView* view = currentView();
    // The row becomes current and the view gets focus before edit(), which opens the editor on the
    // Name column, the only editable one.
    view->setCurrentIndex(index);
    view->setFocus();
    view->edit(index);
    editing_ = index;
    // edit() can decline to open an editor, so the result is checked through isEditing rather than
    // assumed.
    return isEditing();
}

// editing_ stays set after the editor closes, and becomes invalid after a model reset; only the
// widget check shows whether an edit is still open.
bool FileListView::isEditing() const {
    // An open editor is the index's widget until the edit ends.
    return editing_.isValid() && currentView()->indexWidget(editing_) != nullptr;
}

} // namespace tandrel
