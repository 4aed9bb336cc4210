/*
 * Wires the session window's navigation controls to engine commands and keeps the Back and Forward
 * history. Each ordinary move (Up, Go, a double-clicked folder or link, a tree choice) first
 * pushes the engine's current path into the history and then sends a ChangeDir or Up command. Back
 * and Forward only move within the history. The buttons' enabled state and hints are recomputed
 * from the history after every change, and an application-wide event filter turns mouse and
 * keyboard back and forward buttons into Back.
 */
#include "core/window/Navigator.h"

#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "shared/Trace.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace tandrel {

// Example: "  docs -> /pub/docs" keeps "  docs " and trims it to "docs"; without "->" the whole
// caption is trimmed, and a blank one gives "".
std::string linkName(const std::string& caption) {
    std::string name = caption.substr(0, caption.find("->"));
    const auto b = name.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return name.substr(b, name.find_last_not_of(" \t") - b + 1);
}

Navigator::Navigator(const Controls& controls, Engine engine, QObject* parent)
    : QObject(parent), c_(controls), engine_(std::move(engine)) {
    connect(c_.back, &QAction::triggered, this, &Navigator::back);
    connect(c_.forward, &QAction::triggered, this, &Navigator::forward);
    connect(c_.up, &QAction::triggered, this, &Navigator::up);
    connect(c_.go, &QAction::triggered, this, &Navigator::go);
    connect(c_.address, &AddressBox::goRequested, this, &Navigator::go);
    c_.address->setKnownPaths(engine_.knownPaths);
    connect(c_.list, &FileListView::itemDoubleClicked, this, &Navigator::listDoubleClick);
    connect(c_.list, &FileListView::backKeyPressed, this, [this] {
        if (c_.back->isEnabled())
            back();
    });
    connect(c_.tree, &FolderTree::folderChosen, this, &Navigator::syncTreeView);
    // Back buttons of a mouse or keyboard reach whichever widget is under the pointer or has
    // the focus; the application sees them all first.
    qApp->installEventFilter(this);
    // With an empty history (index -1) both canBack and canForward are false, so both buttons
    // start disabled.
    updateHistoryButtons();
}

Navigator::~Navigator() {
    qApp->removeEventFilter(this);
}

// Only the display follows the engine here; the history is not touched, since each move already
// pushed its starting folder.
void Navigator::threadChangedDir() {
    c_.address->setEditText(QString::fromStdString(engine_.currentPath()));
    c_.tree->addKnownPaths(engine_.knownPaths());
}

void Navigator::pushHistory() {
    history_.push(engine_.currentPath());
    updateHistoryButtons();
}

void Navigator::updateHistoryButtons() {
    const bool back = history_.canBack();
    const bool forward = history_.canForward();
    c_.back->setEnabled(back);
    c_.back->setToolTip(back ? "Back to " + QString::fromStdString(history_.backTarget())
                             : QString());
    c_.forward->setEnabled(forward);
    c_.forward->setToolTip(
        forward ? "Forward to " + QString::fromStdString(history_.forwardTarget()) : QString());
}

void Navigator::open(const std::string& path) {
    engine_.doCommand(cmd::ChangeDir{path});
}

void Navigator::back() {
    // Example: after a push of "/a" the list is [/a] at index 1; Back from "/b" appends "/b" and
    // returns "/a" at index 0, so Forward can reach "/b" again.
    const auto target = history_.back(engine_.currentPath());
    if (!target)
        return;
    // The buttons show the new position while the command runs and are refreshed once it returns.
    updateHistoryButtons();
    open(*target);
    updateHistoryButtons();
}

void Navigator::forward() {
    const auto target = history_.forward();
    if (!target)
        return;
    updateHistoryButtons();
    open(*target);
    updateHistoryButtons();
}

void Navigator::up() {
    pushHistory();
    engine_.doCommand(cmd::Up{});
}

void Navigator::go() {
    pushHistory();
    // The box is rewritten with the text actually opened, so it shows that rather than what was
    // typed.
    const QString text =
        QString::fromStdString(addressForGo(c_.address->currentText().toStdString()));
    c_.address->setEditText(text);
    open(text.toStdString());
}

void Navigator::listDoubleClick() {
    const std::vector<int> rows = c_.list->selectedRows();
    if (rows.size() == 1) {
        const ListingRow& row = c_.list->model()->rowAt(rows.front());
        // Only a single folder or link row is navigated into; several rows or a file fall through
        // to the open-files signal.
        if (row.isFolder() || row.isLink()) {
            pushHistory();
            open(row.name);
            return;
        }
    }
    Q_EMIT openFilesRequested();
}

void Navigator::syncTreeView(const std::string& nodePath) {
    pushHistory();
    open(nodePath);
}

void Navigator::appCommand() {
    if (c_.back->isEnabled()) {
        debugTrace("getAppComm: Enabled");
        back();
    } else {
        debugTrace("getAppComm: Disabled");
    }
}

void Navigator::clearHistory() {
    history_.clear();
    updateHistoryButtons();
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::ToolTip)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Events for widgets of other windows pass through untouched.
    if (!w || w->window() != c_.window)
        return false;
    if (type == QEvent::ToolTip)
        // A disabled Back or Forward has no hint; Qt would show the button's caption.
        return c_.historyButtons.contains(w) && !w->isEnabled();
    bool command = false;
    if (type == QEvent::MouseButtonPress) {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        command = b == Qt::BackButton || b == Qt::ForwardButton;
    } else {
        const int key = static_cast<QKeyEvent*>(event)->key();
        command = key == Qt::Key_Back || key == Qt::Key_Forward;
    }
    if (!command)
        return false;
    // Each such button acts as Back: the session has always treated them alike.
    appCommand();
    // The button event is consumed even when Back is disabled, so no widget also acts on it.
    return true;
}

} // namespace tandrel
