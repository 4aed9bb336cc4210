#pragma once
// The rows of the file list: a view onto one listing snapshot through a vector of row
// indexes (the entries not hidden, in the order shown). The snapshot is never copied, and
// texts and icons are made only for the rows a view asks for, so a folder of 100,000 entries
// costs little more than its listing.

#include "core/engine/Listing.h"
#include "core/window/ListingTexts.h"

#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

class IconCache;

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, PermissionsColumn, Columns };

    FileListModel(IconCache& icons, QObject* parent = nullptr);

    // Shows `rows` of `listing` in that order (a model reset: views lose their selection).
    void reset(std::shared_ptr<const Listing> listing, std::vector<int> rows);
    // The same rows in a new order.
    void reorder(std::vector<int> rows) { reset(listing_, std::move(rows)); }

    const std::shared_ptr<const Listing>& listing() const { return listing_; }
    const std::vector<int>& order() const { return order_; }
    const ListingRow& rowAt(int row) const;
    // The row showing `name`, or -1; when several do, the last one.
    int rowOfName(const std::string& name) const;
    // How many entries of the folder carry exactly `name`, shown or hidden: a name is taken
    // on the server whether the list shows it or not.
    int countOfName(const std::string& name) const;
    // Names of the folders shown, in row order.
    std::vector<std::string> folderNames() const;
    // The Type column's texts, shared with sorting so the desktop is asked once per extension.
    FileTypes& types() const { return types_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Names can be edited in place; the edit only asks for the rename.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // The user finished editing the name of an entry.
    // The old name as the bytes the server listed.
    void renameRequested(const std::string& oldName, const QString& newName);

private:
    static constexpr int kFreeAsideRows = 10000;
    static void freeAside(std::shared_ptr<const Listing> old);
    int iconFor(int listingRow) const;

    IconCache& icons_;
    std::shared_ptr<const Listing> listing_;
    std::vector<int> order_;
    mutable std::vector<int> iconOfRow_; // per listing row; -1 until first shown
    mutable FileTypes types_;
};

} // namespace tandrel
