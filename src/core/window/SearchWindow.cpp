/*
 * Joins the form, the results list and the actions into one top-level window owned by the session
 * window; the session window stays disabled while this one is open. search() resets and shows the
 * window. The Search button sets the criteria on the engine and issues the search command. The
 * engine's events come back through handle(), which adds matches and ends the search. An event
 * filter sends list keys to the actions and turns mouse drags into a drag of the selected paths.
 * Closing only hides the window, and is refused while a search runs.
 */
#include "core/window/SearchWindow.h"

#include "core/engine/SessionControl.h"
#include "core/window/SearchRules.h"
#include "qtplatform/windows/DialogKeys.h"
#include "qtplatform/windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>

namespace tandrel {

SearchWindow::SearchWindow(QWidget* session, Hooks hooks)
    : QWidget(session, Qt::Window), hooks_(std::move(hooks)), session_(session) {
    setObjectName("searchFiles");
    setWindowTitle("Search for files...");
    form_ = new SearchForm(this);
    bindDialogKeys(this, form_->searchButton(), form_->closeButton());
    results_ = new SearchResults(this);
    // The lambda reads searching_ at each call, so the actions always see the current state.
    actions_ = new SearchActions(this, hooks_, *results_, [this] { return searching_; });
    QTreeWidget* list = results_->list();
    // Keys reach the list itself, but mouse events reach its viewport, so both are watched.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // When either text field gains focus, Search becomes the default button again.
    form_->nameEdit()->installEventFilter(this);
    form_->folderEdit()->installEventFilter(this);
    auto* all = new QHBoxLayout(this);
    all->addLayout(form_->layout(), 0);
    all->addLayout(results_->layout(), 1);
    connect(form_->searchButton(), &QPushButton::clicked, this, &SearchWindow::searchButtonClick);
    connect(form_->closeButton(), &QPushButton::clicked, this, &SearchWindow::closeWindow);
    resize(820, 440);
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::search(const std::string& folder) {
    if (hooks_.enableSession)
        hooks_.enableSession(false);
    form_->reset(folder);
    // clear() leaves the counter as it was, so its text is reset here.
    results_->countLabel()->setText("Results: ");
    results_->clear();
    // The window is centred only when it is not already on screen, so a window the user moved
    // stays where it is.
    if (!isVisible())
        placeCentred(this, session_);
    show();
    raise();
    activateWindow();
    form_->nameEdit()->setFocus();
}

void SearchWindow::searchButtonClick() {
    SessionControl* engine = hooks_.engine ? hooks_.engine() : nullptr;
    // While a search runs, the button acts as Stop. searching_ stays true until SearchEnded comes
    // back through handle().
    if (searching_) {
        form_->searchButton()->setText("Search");
        if (engine)
            engine->stop(StopWord::Abort);
        return;
    }
    // The results are cleared even when the blank-name check below refuses the search.
    results_->clear();
    if (form_->nameEdit()->text().trimmed().isEmpty()) {
        hooks_.boxes().error(this, kSearchBlankName);
        form_->nameEdit()->setFocus();
        return;
    }
    if (!engine)
        return;
    engine->setSearchCriteria(form_->criteria());
    searching_ = true;
    form_->showSearching(true);
    // If SearchEnded was delivered through handle() during this call, searching_ is already false.
    hooks_.doCommand(cmd::Search{});
    // The engine has ended (or never took the command): nothing will say the search is over.
    if (searching_) {
        searching_ = false;
        form_->showSearching(false);
    }
}

// Returns false for any other event, so the caller can pass that event on elsewhere.
bool SearchWindow::handle(const SessionEvent& e) {
    if (const auto* found = std::get_if<ev::SearchFound>(&e)) {
        form_->showFolder(found->progress.folder);
        results_->add(found->progress.found, found->restart);
        return true;
    }
    if (const auto* ended = std::get_if<ev::SearchEnded>(&e)) {
        searchEnded(ended->cancelled ? kSearchCancelled : kSearchCompleted);
        return true;
    }
    return false;
}

void SearchWindow::searchEnded(const char* text) {
    searching_ = false;
    form_->showSearching(false);
    hooks_.boxes().inform(this, text);
}

// The window is hidden, not destroyed, so the next search() reuses it.
void SearchWindow::closeWindow() {
    if (searching_)
        return;
    hide();
    if (hooks_.enableSession)
        hooks_.enableSession(true);
    if (session_)
        session_->activateWindow();
}

// The window manager's close takes the same path, so it too is refused while a search runs.
void SearchWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeWindow();
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = results_->list();
    if (event->type() == QEvent::FocusIn &&
        (watched == form_->nameEdit() || watched == form_->folderEdit()))
        form_->searchButton()->setDefault(true);
    if (watched == list->viewport() && dragFromList(event))
        return true;
    // A release anywhere that is watched ends the press, so a later move does not start a drag.
    if (event->type() == QEvent::MouseButtonRelease)
        pressed_ = false;
    if (event->type() == QEvent::KeyPress && watched == list)
        return listKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// A press on the results list remembers where; a move of more than a pixel both ways with
// results selected drags them out of the window.
bool SearchWindow::dragFromList(QEvent* event) {
    // Clicking in the list takes the default role from Search until a text field gets focus again.
    if (event->type() == QEvent::MouseButtonPress) {
        form_->searchButton()->setDefault(false);
        auto* press = static_cast<QMouseEvent*>(event);
        pressed_ = press->button() == Qt::LeftButton;
        pressAt_ = press->position().toPoint();
        return false;
    }
    if (event->type() != QEvent::MouseMove || !pressed_)
        return false;
    const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - pressAt_;
    const std::vector<int> rows = results_->selectedRows();
    // The move must exceed 1 pixel on both axes: a move of (3,1) starts no drag, while (2,2) does.
    if (std::abs(moved.x()) <= 1 || std::abs(moved.y()) <= 1 || rows.empty())
        return false;
    // The press is used up, so one press starts at most one drag.
    pressed_ = false;
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(results_->pathOf(row));
    if (hooks_.dragItems)
        hooks_.dragItems(paths);
    return true;
}

bool SearchWindow::listKey(QKeyEvent* key) {
    // Returning true consumes the key. A plain A and any other unlisted key fall through to the
    // list's own handling.
    const bool alt = key->modifiers() & Qt::AltModifier;
    switch (key->key()) {
    case Qt::Key_F2:
        actions_->editName();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        alt ? actions_->propertiesOfSelected() : actions_->openSelected();
        return true;
    case Qt::Key_Delete:
        actions_->deleteSelected();
        return true;
    case Qt::Key_A:
        if (key->modifiers() & Qt::ControlModifier) {
            results_->list()->selectAll();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tandrel
