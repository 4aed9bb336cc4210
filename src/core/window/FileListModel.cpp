#include "core/window/FileListModel.h"

#include "core/engine/NameRules.h"
#include "qtplatform/shell/IconCache.h"

#include <QString>
#include <QThreadPool>
#include <string_view>
#include <utility>

namespace tandrel {

namespace {

const char* const kCaptions[] = {"Name", "Size", "Type", "Date", "Permissions"};

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

FileListModel::FileListModel(IconCache& icons, QObject* parent)
    : QAbstractTableModel(parent), icons_(icons), listing_(std::make_shared<const Listing>()) {}

void FileListModel::reset(std::shared_ptr<const Listing> listing, std::vector<int> rows) {
    beginResetModel();
    if (listing != listing_)
        iconOfRow_.assign(listing ? listing->rows().size() : 0, -1);
    std::shared_ptr<const Listing> old =
        std::exchange(listing_, listing ? std::move(listing) : std::make_shared<const Listing>());
    order_ = std::move(rows);
    endResetModel();
    freeAside(std::move(old));
}

// Freeing the rows of a big folder takes milliseconds, which the new list would wait for before
// its first paint: the last reference goes on a pool thread instead.
void FileListModel::freeAside(std::shared_ptr<const Listing> old) {
    if (old && old.use_count() == 1 && old->count() >= kFreeAsideRows)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}

const ListingRow& FileListModel::rowAt(int row) const {
    return listing_->rows()[static_cast<std::size_t>(order_.at(static_cast<std::size_t>(row)))];
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

int FileListModel::iconFor(int listingRow) const {
    int& cached = iconOfRow_[static_cast<std::size_t>(listingRow)];
    if (cached < 0) {
        const ListingRow& r = listing_->rows()[static_cast<std::size_t>(listingRow)];
        if (r.isFolder() || r.isLink())
            cached = icons_.folderIndex();
        else
            cached = icons_.iconIndex(text(r.name));
    }
    return cached;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(order_.size()))
        return {};
    const int listingRow = order_[static_cast<std::size_t>(index.row())];
    const ListingRow& r = listing_->rows()[static_cast<std::size_t>(listingRow)];
    switch (role) {
    case Qt::EditRole:
        // A link is renamed by its own name, not by the "name -> target" it shows.
        if (index.column() == NameColumn)
            return text(r.name);
        [[fallthrough]];
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return r.isLink() ? text(shownName(r)) : text(r.name);
        case SizeColumn:
            return text(sizeText(r));
        case TypeColumn:
            return text(types_.typeOf(r));
        case DateColumn:
            return text(listingDateText(r.time));
        case PermissionsColumn:
            return text(permissionsText(r));
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return icons_.icon(iconFor(listingRow));
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// A table's cell flags, made here: the tree view asks for every row of a big folder when it lays
// the list out.
Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn ||
        index.row() >= static_cast<int>(order_.size()))
        return false;
    // The row keeps its name: only the server can rename it, and the next listing shows it.
    Q_EMIT renameRequested(rowAt(index.row()).name, value.toString());
    return false;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kCaptions[section]);
    if (role == Qt::TextAlignmentRole && section == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

int FileListModel::rowOfName(const std::string& name) const {
    for (int row = rowCount() - 1; row >= 0; --row)
        if (rowAt(row).name == name)
            return row;
    return -1;
}

int FileListModel::countOfName(const std::string& name) const {
    return listing_ ? entriesNamed(*listing_, name) : 0;
}

std::vector<std::string> FileListModel::folderNames() const {
    std::vector<std::string> out;
    // A fresh listing has its folders first, and a big folder of files often none: the walk
    // ends with the last folder instead of reading every row.
    const auto folders = static_cast<std::size_t>(listing_->folderCount());
    for (int row = 0; row < rowCount() && out.size() < folders; ++row) {
        const ListingRow& r = rowAt(row);
        if (r.isFolder())
            out.push_back(r.name);
    }
    return out;
}

} // namespace tandrel
