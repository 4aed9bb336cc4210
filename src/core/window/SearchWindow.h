#pragma once
// "Search for files...": the criteria on the left, the results on the right, filled while the
// engine walks the server. The session window is disabled from the moment the window opens
// until it closes. Every action on a result is an ordinary engine command.

#include "core/engine/SessionCommand.h"
#include "core/engine/ops/Search.h"
#include "core/window/SearchRules.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/WindowPort.h"

#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tandrel {

class IconCache;
class SessionControl;
class TransferAnimation;

class SearchWindow : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<SessionControl*()> engine;
        std::function<bool(const SessionCommand&)> doCommand;
        // A command for the session window to issue a little later.
        std::function<void(const SessionCommand&, int ms)> delayedCommand;
        // Entries of the session's file list now carrying that name (after a "CWD").
        std::function<int(const std::string& name)> sessionCountOfName;
        std::function<std::string()> addressText;
        // The session window: disabled while the search window is open.
        std::function<void(bool enabled)> enableSession;
        // Asks for a local folder; empty when cancelled. Tests answer it.
        std::function<QString(QWidget* parent)> pickFolder;
        std::function<MessageBoxes()> boxes;
        // Cut or Copy of the selected results, and a drag of them out of the window.
        std::function<void(bool cut)> copyItems;
        std::function<void(const std::vector<std::string>& paths)> dragItems;
    };
    SearchWindow(QWidget* session, Hooks hooks);
    ~SearchWindow() override;

    // Opens the window on `folder` (absolute, ends in "/") with the criteria reset.
    void search(const std::string& folder);
    // Handles the search messages; false for any other.
    bool handle(const WindowMessage& m);
    bool searching() const { return searching_; }
    // Tests choose the download folder without a dialog.
    void setPickFolder(std::function<QString(QWidget*)> pick) {
        hooks_.pickFolder = std::move(pick);
    }

    // The criteria as the controls hold them now.
    SearchCriteria criteria() const;
    const std::vector<SearchMatch>& results() const { return results_; }

    // The selected results as clipboard items: "D" or "F" and the full path.
    std::vector<std::string> selectedItems() const;
    // The actions on the selected results.
    void searchButtonClick();
    void openSelected();
    void openContainingFolder();
    void downloadSelected();
    void runOnServer();
    void deleteSelected();
    void propertiesOfSelected();
    void renameResult(int row, const QString& newName);
    void sortBy(SearchColumn column);
    void closeWindow();
    // Fills the pop-up menu for the current selection.
    void preparePopup();

    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* folderEdit() const { return folderEdit_; }
    QCheckBox* dateCheck() const { return dateCheck_; }
    QCheckBox* sizeCheck() const { return sizeCheck_; }
    QDateEdit* fromDate() const { return fromDate_; }
    QTimeEdit* fromTime() const { return fromTime_; }
    QDateEdit* toDate() const { return toDate_; }
    QTimeEdit* toTime() const { return toTime_; }
    QSpinBox* minSpin() const { return minSpin_; }
    QSpinBox* maxSpin() const { return maxSpin_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QTreeWidget* list() const { return list_; }
    QLabel* resultsLabel() const { return resultsLabel_; }
    QMenu* popup() const { return popup_; }
    // The pop-up's Send To sub-menu, and the results it acts on (copies: commands pump events).
    QMenu* sendToMenu() const { return sendTo_; }
    std::vector<SearchMatch> selectedMatches() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPopup();
    void coupleControls();
    void onListUpdate(const WindowMessage& m);
    void searchEnded(const char* text);
    void addRows(std::size_t from);
    void rebuildRows();
    void leaveToFolder(const std::string& path);
    std::vector<int> selectedRows() const;
    const SearchMatch& match(int row) const { return results_.at(static_cast<std::size_t>(row)); }
    std::string pathOf(int row) const;
    void itemEdited(QTreeWidgetItem* item, int column);
    void notAvailableYet(const QString& feature);

    Hooks hooks_;
    QWidget* session_;
    std::unique_ptr<IconCache> icons_;
    std::vector<SearchMatch> results_;
    std::array<bool, 5> descending_{};
    bool searching_ = false;
    bool filling_ = false; // rows are being made: edits are not renames
    QPoint pressAt_;
    bool pressed_ = false;

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QCheckBox* dateCheck_ = nullptr;
    QCheckBox* sizeCheck_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    QTimeEdit* fromTime_ = nullptr;
    QDateEdit* toDate_ = nullptr;
    QTimeEdit* toTime_ = nullptr;
    QSpinBox* minSpin_ = nullptr;
    QSpinBox* maxSpin_ = nullptr;
    std::vector<QWidget*> dateControls_, sizeControls_;
    QPushButton* searchButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    TransferAnimation* finder_ = nullptr;
    QLabel* bottomLabel_ = nullptr;
    QLabel* resultsLabel_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* sendTo_ = nullptr;
};

} // namespace tandrel
