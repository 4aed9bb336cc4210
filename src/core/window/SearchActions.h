#pragma once
// What the search window does with its results, and the pop-up menu that offers it: each
// action is an engine command the session window knows already. Opening a folder goes there in
// the session window and closes the search; everything else leaves the results where they are.

#include "core/engine/SessionCommand.h"
#include "qtplatform/windows/MessageBoxes.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QTreeWidgetItem;
class QWidget;

namespace tandrel {

class SearchResults;
class SessionControl;

// What the search window needs of its session.
struct SearchHooks {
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

class SearchActions : public QObject {
    Q_OBJECT
public:
    // `hooks` and `results` belong to the window and outlive this; `searching` says whether
    // the engine is still walking.
    SearchActions(QWidget* window, const SearchHooks& hooks, SearchResults& results,
                  std::function<bool()> searching);

    void openSelected();
    void openContainingFolder();
    void downloadSelected();
    void runOnServer();
    void deleteSelected();
    void propertiesOfSelected();
    void renameResult(int row, const QString& newName);
    // Starts editing the name of the one selected result.
    void editName();

    QMenu* popup() const { return popup_; }
    // The pop-up's Send To sub-menu; the session window fills it.
    QMenu* sendToMenu() const { return sendTo_; }
    // Shows only the pop-up's items that apply to the current selection.
    void preparePopup();

private:
    void buildPopup();
    void itemEdited(QTreeWidgetItem* item, int column);
    void leaveToFolder(const std::string& path);

    QWidget* window_;
    const SearchHooks& hooks_;
    SearchResults& results_;
    std::function<bool()> searching_;
    QMenu* popup_ = nullptr;
    QMenu* sendTo_ = nullptr;
};

} // namespace tandrel
