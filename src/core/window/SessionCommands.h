#pragma once
// What the session window's commands on remote entries do: open, edit, run on the server,
// new folder, delete, rename, properties and hide, for the list's selection or the folder
// tree's node; and the keys of the list and the tree that start them. Each ends in one or a
// few engine commands, or opens the window that asks what the command needs.

#include "core/engine/SessionEvents.h"
#include "core/window/SessionContext.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QTreeWidgetItem;

namespace tandrel {

struct HideRequest;

class SessionCommands : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The toolbar's Download of the list's selection; `threaded` uses the transfer pool.
        std::function<void(bool threaded)> download;
        // The direct download window, for a folder with nothing to select.
        std::function<void()> getFileByName;
        std::function<void(const HideRequest&)> hide;
    };

    SessionCommands(SessionContext context, Hooks hooks);

    // The argument of a command for the list's selection: its rows' absolute paths.
    std::vector<std::string> selectedPaths() const;
    // The tree's commands act on the selected node as an entry of its parent folder: the
    // session goes to that folder and selects the node's entry in the list.
    bool selectTreeNodeInParent(QTreeWidgetItem** node = nullptr);

    void openSelection();
    void openSelectedFiles();
    void editProgram(const Asked<EditProgramQuestion>& m);
    void downloadButton();
    void downloadTreeNode();
    void runOnServer();
    void newFolder();
    void deleteSelectedItems();
    void deleteTreeNode();
    void renameSelectedItem();
    void renameTreeNode();
    void propertiesOfSelection();
    void treeNodeProperties(bool selectInList);
    void hideItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listItemEdited(const std::string& oldName, const QString& newName);
    void treeNodeEdited(const std::string& path, const std::string& oldName,
                        const QString& newName);
    // The user has been told when the name holds a character no server takes.
    bool forbiddenName(const QString& newName);
    // Renames an entry of the engine's folder unless the name is refused (the user has been
    // told why), and shows the folder again.
    void renameInFolder(const std::string& oldName, const QString& newName);
    bool listKey(QKeyEvent* event);
    bool treeKey(QKeyEvent* event);

    SessionContext ctx_;
    Hooks hooks_;
};

} // namespace tandrel
