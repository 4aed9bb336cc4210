/*
 * Keeps the matches in a vector that is the one source of truth, and draws the tree rows from it,
 * so row i always shows results_[i]. add() appends and draws only the new rows. Sorting and
 * removing reorder the vector and then redraw every row. The filling_ flag is raised while rows
 * are being created or a name is restored, so edit handlers can tell those changes apart from a
 * user's rename.
 */
#include "core/window/SearchResults.h"

#include "core/window/ListingTexts.h"
#include "qtplatform/shell/IconCache.h"

#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tandrel {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SearchResults::SearchResults(QWidget* window)
    : QObject(window), icons_(std::make_unique<IconCache>()) {
    // Every column starts out descending, so the first click on a header sorts it descending. Each
    // later click on that column flips its direction.
    descending_.fill(true);
    countLabel_ = new QLabel("Results: ", window);
    countLabel_->setObjectName("resultsLabel");
    list_ = new QTreeWidget(window);
    list_->setObjectName("Lv");
    list_->setAccessibleName("Results");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The column order matches SearchColumn, so the index of a clicked header is cast straight to
    // that enum.
    list_->setHeaderLabels({"Name", "Size", "Date", "Permissions", "Path"});
    list_->setColumnWidth(0, 200);
    // Wide enough for a whole date text in the usual fonts.
    list_->setColumnWidth(2, 125);
    list_->setColumnWidth(3, 100);
    list_->setColumnWidth(4, 95);
    for (int c : {1, 2, 3})
        list_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    list_->header()->setSectionsClickable(true);
    // A right click emits customContextMenuRequested instead of showing a default menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Items are editable, but no click or key opens an editor on its own; editing starts only when
    // the code asks for it.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* right = new QVBoxLayout;
    right->addWidget(countLabel_);
    right->addWidget(list_);
    layout_ = right;
    connect(list_->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { sortBy(static_cast<SearchColumn>(c)); });
}

SearchResults::~SearchResults() = default;

void SearchResults::clear() {
    results_.clear();
    list_->clear();
}

// If 3 matches are held and 2 arrive without restart, before is 3 and rows 3 and 4 are added.
void SearchResults::add(const std::vector<SearchMatch>& found, bool restart) {
    if (restart) {
        results_.clear();
        list_->clear();
    }
    const std::size_t before = results_.size();
    results_.insert(results_.end(), found.begin(), found.end());
    addRows(before);
    showCount();
}

// The rows are built first and added in one call. Links get the style's link icon; other rows get
// an icon chosen by IconCache from the name, or the folder icon for folders.
void SearchResults::addRows(std::size_t from) {
    filling_ = true;
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = from; i < results_.size(); ++i) {
        const SearchMatch& m = results_[i];
        auto* item = new QTreeWidgetItem(QStringList{q(m.row.name), q(sizeText(m.row)),
                                                     q(listingDateText(m.row.time)),
                                                     q(permissionsText(m.row)), q(m.folder)});
        for (int c : {1, 2, 3})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        const int icon = m.row.isFolder() || m.row.isLink() ? icons_->folderIndex()
                                                            : icons_->iconIndex(q(m.row.name));
        item->setIcon(0, m.row.isLink() ? list_->style()->standardIcon(QStyle::SP_FileLinkIcon)
                                        : icons_->icon(icon));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.push_back(item);
    }
    list_->addTopLevelItems(items);
    filling_ = false;
}

void SearchResults::rebuildRows() {
    list_->clear();
    addRows(0);
}

void SearchResults::showCount() {
    countLabel_->setText(q(searchFoundText(results_.size())));
}

// A column index of 5 or more is ignored. Names are compared case-sensitively in the locale's
// order. All rows are redrawn afterwards, so the row positions match the new order of results_.
void SearchResults::sortBy(SearchColumn column) {
    const auto c = static_cast<std::size_t>(column);
    if (c >= descending_.size())
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    sortSearchResults(
        results_, column, descending_[c],
        [&](const std::string& a, const std::string& b) { return collator.compare(q(a), q(b)); });
    descending_[c] = !descending_[c];
    rebuildRows();
}

// rows must be ascending for the binary search; selectedRows() gives them that way. For example,
// with 5 matches and rows {1,3}, the matches at 0, 2 and 4 are kept.
void SearchResults::remove(const std::vector<int>& rows) {
    std::vector<SearchMatch> kept;
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (!std::binary_search(rows.begin(), rows.end(), static_cast<int>(i)))
            kept.push_back(results_[i]);
    results_ = std::move(kept);
    rebuildRows();
    showCount();
}

// Only the first match with this folder and old name is changed. The row's text is not touched
// here.
void SearchResults::renamed(const std::string& folder, const std::string& from,
                            const std::string& to) {
    for (SearchMatch& r : results_)
        if (r.folder == folder && r.row.name == from) {
            r.row.name = to;
            break;
        }
}

// filling_ is raised so that this setText is not taken as a new rename. A row that does not exist
// is ignored.
void SearchResults::restoreName(int row, const std::string& name) {
    filling_ = true;
    if (QTreeWidgetItem* item = list_->topLevelItem(row))
        item->setText(0, q(name));
    filling_ = false;
}

std::vector<int> SearchResults::selectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows.push_back(list_->indexOfTopLevelItem(item));
    // Sorted ascending, as remove() expects.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<SearchMatch> SearchResults::selectedMatches() const {
    std::vector<SearchMatch> matches;
    for (int row : selectedRows())
        matches.push_back(at(row));
    return matches;
}

std::vector<std::string> SearchResults::selectedItems() const {
    std::vector<std::string> items;
    for (int row : selectedRows())
        items.push_back((at(row).row.isFolder() ? "D" : "F") + pathOf(row));
    return items;
}

// Joins the folder and the name as they stand, with no separator added.
std::string SearchResults::pathOf(int row) const {
    const SearchMatch& m = at(row);
    return m.folder + m.row.name;
}

} // namespace tandrel
