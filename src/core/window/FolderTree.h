#pragma once
// The folder tree: the host at the root (standing for "/"), below it every folder branch the
// session opened or the host remembers. Only the current folder's children are renewed from
// each listing. A selection the user makes opens that folder once it has rested for 550 ms,
// so running through the tree with the arrow keys sends one command, not one per node.

#include <QTreeWidget>
#include <string>
#include <vector>

class QMenu;
class QTimer;

namespace tandrel {

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kTreeDelayMs = 550;

    explicit FolderTree(QWidget* parent = nullptr);

    void setRoot(const QString& host);
    QTreeWidgetItem* root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

    // After a listing of `path`: walks (creating as needed) the branch down to `path`, gives
    // that node one child per listed folder, selects and expands it.
    void showBranch(const std::string& path, const std::vector<std::string>& folders);
    // Adds the branches of remembered folders; nothing is removed.
    void addKnownPaths(const std::vector<std::string>& paths);
    // The node for `path`, or nullptr when the tree lacks it.
    QTreeWidgetItem* nodeFor(const std::string& path) const;
    // "/" for the root, else "/a/b/", from the names' bytes as the server sent them.
    std::string pathOf(const QTreeWidgetItem* node) const;
    // A node's name as the server sent it. The shown text may differ: a name that is not UTF-8
    // is shown with replacement characters, and commands must not be built from that.
    static std::string nameOf(const QTreeWidgetItem* node);

    QTimer* treeTimer() const { return treeTimer_; }
    bool treeEditing() const { return treeEditing_; }

    // The tree's pop-up, its items set for the selected node.
    QMenu* popupMenu();

Q_SIGNALS:
    // The user's selection rested on a node: open this folder.
    void folderChosen(const std::string& path);
    // The user finished editing the name of the folder `path` ("/a/b/"); sent once the editor
    // has closed, since the rename rebuilds the branch the node sits in.
    void renameRequested(const std::string& path, const std::string& oldName,
                         const QString& newName);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;

private:
    QTreeWidgetItem* walk(const std::string& path, bool create);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const std::string& name);
    void selectionMoved();
    void treeTimerTimer();

    QTimer* treeTimer_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* collapse_ = nullptr;
    QAction* expand_ = nullptr;
    QIcon folderIcon_;
    bool rebuilding_ = false;
    bool treeEditing_ = false;
    QPersistentModelIndex editing_; // follows the node, and lapses when a rebuild drops it
};

// The components of a remote path, as the tree's levels: "/pub//linux/" gives pub, linux.
std::vector<std::string> pathComponents(const std::string& path);

} // namespace tandrel
