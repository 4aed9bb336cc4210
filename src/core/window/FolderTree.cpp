/*
 * Shows the remote folders as a tree under one root node that carries the host's name and stands
 * for "/". Paths are split into components and walked from the root, finding or creating one child
 * per component; each node keeps its name's raw bytes so that paths can be rebuilt byte for byte.
 * showBranch and addKnownPaths change the tree with rebuilding_ set, so that only current-item
 * moves the user makes with focus start the single-shot timer that sends folderChosen. In-place
 * renames of nodes other than the root send renameRequested, queued, and leave the node's text as
 * it was.
 */
#include "core/window/FolderTree.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTimer>

namespace tandrel {

// Splits on runs of slashes and ignores leading and trailing ones: "/a//b/" gives "a", then "b",
// with "/" left over to end the loop; "", "/" and "//" all give no components.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> out;
    std::string rest = path;
    while (!rest.empty() && rest != "/") {
        const auto start = rest.find_first_not_of('/');
        if (start == std::string::npos)
            break;
        rest.erase(0, start);
        const auto slash = rest.find('/');
        out.push_back(rest.substr(0, slash));
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    return out;
}

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("folderTree");
    setAccessibleName(tr("Folders"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setMouseTracking(true); // hover highlight follows the pointer
    // Only the platform's edit key opens an editor; clicks never do.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    folderIcon_ = QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon));

    // Every user move restarts the timer, so a quick run of arrow presses sends a single
    // folderChosen, kTreeDelayMs after the last one.
    treeTimer_ = new QTimer(this);
    treeTimer_->setObjectName("treeTimer");
    treeTimer_->setSingleShot(true);
    treeTimer_->setInterval(kTreeDelayMs);
    connect(treeTimer_, &QTimer::timeout, this, &FolderTree::treeTimerTimer);
    connect(this, &QTreeWidget::currentItemChanged, this, &FolderTree::selectionMoved);

    menu_ = new QMenu(this);
    menu_->setObjectName("treeViewPop");
    collapse_ = menu_->addAction(tr("Collapse"));
    collapse_->setObjectName("collapseAction");
    expand_ = menu_->addAction(tr("Expand"));
    expand_->setObjectName("expandAction");
    connect(collapse_, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* node = currentItem())
            node->setExpanded(false);
    });
    connect(expand_, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* node = currentItem())
            node->setExpanded(true);
    });
}

namespace {
// Holds the name's bytes as listed: a name that is not valid UTF-8 would not survive the round
// trip through the node's QString text.
constexpr int kRawNameRole = Qt::UserRole + 1;
}

QTreeWidgetItem* FolderTree::addNode(QTreeWidgetItem* parent, const std::string& name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // A node without a parent becomes the top-level root; only child nodes are editable.
    auto* node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(this, {text});
    node->setData(0, kRawNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    node->setIcon(0, folderIcon_);
    if (parent)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

// An existing root keeps its children; only its caption changes.
void FolderTree::setRoot(const QString& host) {
    if (QTreeWidgetItem* r = root())
        r->setText(0, host);
    else
        addNode(nullptr, host.toStdString());
}

// Matches each component against the children's raw names, and the first match wins. With create
// false, the first missing component gives null; a path with no components gives the root.
QTreeWidgetItem* FolderTree::walk(const std::string& path, bool create) {
    QTreeWidgetItem* node = root();
    if (!node)
        return nullptr;
    for (const std::string& part : pathComponents(path)) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (nameOf(node->child(i)) == part)
                next = node->child(i);
        if (!next) {
            if (!create)
                return nullptr;
            next = addNode(node, part);
        }
        node = next;
    }
    return node;
}

QTreeWidgetItem* FolderTree::nodeFor(const std::string& path) const {
    // The cast is harmless because walk adds nodes only when create is true.
    return const_cast<FolderTree*>(this)->walk(path, false);
}

// Builds the path from the node up to the root, so it ends with a slash: "b" under "a" gives
// "/a/b/". pathComponents ignores that slash, so walking the result finds the same node.
std::string FolderTree::pathOf(const QTreeWidgetItem* node) const {
    if (!node || node == root())
        return "/";
    std::string path;
    for (const QTreeWidgetItem* n = node; n && n != root(); n = n->parent())
        path = nameOf(n) + "/" + path;
    return "/" + path;
}

// Nodes made by addNode always carry the raw-name role; the node's text is read only when it is
// missing.
std::string FolderTree::nameOf(const QTreeWidgetItem* node) {
    if (!node)
        return {};
    const QVariant raw = node->data(0, kRawNameRole);
    if (raw.isValid()) {
        const QByteArray bytes = raw.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return node->text(0).toStdString();
}

// Replaces the children of the path's node with the given folders, deleting the old subtrees with
// every deeper node they held, and creates any missing ancestors. It does nothing when there is no
// root yet.
void FolderTree::showBranch(const std::string& path, const std::vector<std::string>& folders) {
    rebuilding_ = true;
    QTreeWidgetItem* node = walk(path, true);
    if (node) {
        qDeleteAll(node->takeChildren());
        for (const std::string& name : folders)
            addNode(node, name);
        setCurrentItem(node);
        node->setExpanded(true);
    }
    rebuilding_ = false;
}

// Adds the nodes of each path and removes none.
void FolderTree::addKnownPaths(const std::vector<std::string>& paths) {
    rebuilding_ = true;
    for (const std::string& p : paths)
        walk(p, true);
    rebuilding_ = false;
}

void FolderTree::selectionMoved() {
    // Only the user's own moves count; the rebuild after each listing moves it too.
    if (rebuilding_ || !hasFocus())
        return;
    treeTimer_->start();
}

// Sends the path of whichever node is current once the user stops moving.
void FolderTree::treeTimerTimer() {
    treeTimer_->stop();
    if (QTreeWidgetItem* node = currentItem())
        Q_EMIT folderChosen(pathOf(node));
}

bool FolderTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The host stands for "/" and has no name on the server to change.
    if (itemFromIndex(index) == root())
        return false;
    // The edit state is recorded only when an editor actually opened.
    const bool started = QTreeWidget::edit(index, trigger, event);
    if (started) {
        treeEditing_ = true;
        editing_ = index;
    }
    return started;
}

void FolderTree::commitData(QWidget* editor) {
    // The node keeps its text: the folder is renamed on the server, and the next listing
    // shows the outcome.
    const auto* line = qobject_cast<QLineEdit*>(editor);
    // A persistent index that a rebuild has invalidated yields no node, and nothing is sent.
    QTreeWidgetItem* node = editing_.isValid() ? itemFromIndex(editing_) : nullptr;
    if (!line || !node)
        return;
    // The path and both names are captured now, because the node may be gone by the time the
    // queued call runs.
    QMetaObject::invokeMethod(
        this,
        [this, path = pathOf(node), oldName = nameOf(node), newName = line->text()] {
            Q_EMIT renameRequested(path, oldName, newName);
        },
        Qt::QueuedConnection);
}

// The edit state is cleared before the base class closes the editor.
void FolderTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    treeEditing_ = false;
    editing_ = QPersistentModelIndex();
    QTreeWidget::closeEditor(editor, hint);
}

// Exactly one of Collapse and Expand is visible, and it is the default action; Expand is disabled
// on a node without children.
QMenu* FolderTree::popupMenu() {
    QTreeWidgetItem* node = currentItem();
    const bool expanded = node && node->isExpanded();
    collapse_->setVisible(expanded);
    expand_->setVisible(!expanded);
    expand_->setEnabled(node && node->childCount() > 0);
    menu_->setDefaultAction(expanded ? collapse_ : expand_);
    return menu_;
}

// With no node under the pointer, the menu acts on the current node.
void FolderTree::contextMenuEvent(QContextMenuEvent* event) {
    // A right click selects the node under the pointer first, as a left click would.
    if (QTreeWidgetItem* node = itemAt(event->pos()))
        setCurrentItem(node);
    popupMenu()->popup(event->globalPos());
}

} // namespace tandrel
