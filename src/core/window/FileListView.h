#pragma once
// The file list of the session window: the current remote folder in one of three view styles
// (icons, list, details), all three showing one model and one selection. It filters the
// entries the user hid, orders the rows by a column on request, and keeps the object count and
// size texts of the status bar.

#include "core/engine/HiddenItems.h"
#include "core/window/ListSort.h"

#include <QPersistentModelIndex>
#include <QStackedWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QListView;
class QTreeView;
class QAbstractItemView;

namespace tandrel {

class FileListActions;
class FileListModel;
class IconCache;
class Listing;

// Status bar texts: "1 object", "3 objects (2 hidden)", "2 objects selected".
QString objectCountText(int shown, int hidden);
QString selectionCountText(int count);

class FileListView : public QStackedWidget {
    Q_OBJECT
public:
    // The styles by the numbers the setting stores.
    enum Style { IconStyle = 0, ListStyle = 2, DetailsStyle = 3 };

    explicit FileListView(QWidget* parent = nullptr);
    ~FileListView() override;

    // Shows a style and checks its menu item; any other number means details.
    void applyViewStyle(int style);
    int viewStyle() const { return style_; }

    // A new listing of the folder `path`: the rows not hidden there replace the list.
    void showListing(std::shared_ptr<const Listing> listing, const std::string& path);
    // Only the status texts, for the rows already shown.
    void refreshStatus(const std::string& path);
    // "Name", "Size", "Type", "Date" or "Permissions", each click the other way round. Any
    // other text leaves the order but still rebuilds the rows.
    void sortItems(const QString& key);

    // What the user hid on this host; used from the next listing on.
    void setHiddenItems(HiddenItems items) { hidden_ = std::move(items); }
    const HiddenItems& hidden() const { return hidden_; }
    int hiddenCount() const { return hiddenCount_; }
    int selectedCount() const { return selectedCount_; }
    std::int64_t selectedBytes() const { return selectedBytes_; }
    // View rows of the selection, in list order.
    std::vector<int> selectedRows() const;
    // Makes `row` the only selected row and the current one.
    void selectOnly(int row);
    void selectAllRows();
    void invertSelection();
    // Opens the name of the one selected row for editing; false when not exactly one is.
    bool startRename();
    // True while a name is being edited in place.
    bool isEditing() const;

    FileListModel* model() const { return model_; }
    IconCache& icons() const { return *icons_; }
    QTreeView* detailsView() const { return details_; }
    QListView* itemsView() const { return items_; }
    QAbstractItemView* currentView() const;
    const FileListActions& actions() const { return *actions_; }

Q_SIGNALS:
    void statusChanged(const QString& objects, const QString& size);
    // A pane line for an entry left out because it is hidden.
    void hiddenEntrySkipped(const QString& line);
    void itemDoubleClicked();
    // The user edited the name of a row in place.
    // Sent once the editor has closed: what the rename does may rebuild the rows.
    void renameRequested(const std::string& oldName, const QString& newName);
    void backKeyPressed();

private:
    void listChange(std::shared_ptr<const Listing> listing, const std::string& path,
                    bool statusOnly);
    void selectionChanged();

    std::unique_ptr<IconCache> icons_;
    FileListModel* model_ = nullptr;
    QTreeView* details_ = nullptr;
    QListView* items_ = nullptr;
    FileListActions* actions_ = nullptr;

    HiddenItems hidden_;
    QPersistentModelIndex editing_; // the name last opened for editing
    SortToggles toggles_;
    int style_ = DetailsStyle;
    std::string path_;
    bool listBusy_ = false;       // selection changes made by a rebuild are not the user's
    bool hiddenNoticeOn_ = false; // the session's first listing reports no hidden entries
    int hiddenCount_ = 0;
    int selectedCount_ = 0;
    std::int64_t selectedBytes_ = 0;
};

} // namespace tandrel
