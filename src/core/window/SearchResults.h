#pragma once
// The right side of the search window: the matches found so far, as rows of a list in the
// order the user sorted them, and the count above it. Rows are found by their place in the
// list, which is always the place in `all()`.

#include "core/engine/EventValues.h"
#include "core/window/SearchRules.h"

#include <QObject>
#include <array>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QTreeWidget;
class QWidget;

namespace tandrel {

class IconCache;

class SearchResults : public QObject {
    Q_OBJECT
public:
    explicit SearchResults(QWidget* window);
    ~SearchResults() override;

    QBoxLayout* layout() const { return layout_; }
    QTreeWidget* list() const { return list_; }
    QLabel* countLabel() const { return countLabel_; }
    const std::vector<SearchMatch>& all() const { return results_; }

    // No results (the count above stays as it is).
    void clear();
    // Matches found by the engine; `restart` drops the earlier ones first.
    void add(const std::vector<SearchMatch>& found, bool restart);
    void sortBy(SearchColumn column);
    // The results at these rows (ascending) were deleted.
    void remove(const std::vector<int>& rows);
    // A result was renamed on the server.
    void renamed(const std::string& folder, const std::string& from, const std::string& to);
    // Shows a row's name as it was (an edit that is not a rename).
    void restoreName(int row, const std::string& name);
    // True while rows are being made: their edits are not renames.
    bool filling() const { return filling_; }

    std::vector<int> selectedRows() const;
    std::vector<SearchMatch> selectedMatches() const;
    // The selected results as clipboard items: "D" or "F" and the full path.
    std::vector<std::string> selectedItems() const;
    const SearchMatch& at(int row) const { return results_.at(static_cast<std::size_t>(row)); }
    std::string pathOf(int row) const;

private:
    void addRows(std::size_t from);
    void rebuildRows();
    void showCount();

    std::unique_ptr<IconCache> icons_;
    std::vector<SearchMatch> results_;
    std::array<bool, 5> descending_{};
    bool filling_ = false;
    QLabel* countLabel_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QBoxLayout* layout_ = nullptr;
};

} // namespace tandrel
