#pragma once
// "Search for files...": the criteria on the left, the results on the right, filled while the
// engine walks the server. The session window is disabled from the moment the window opens
// until it closes. The window starts and stops the search and routes keys and drags; its parts
// do the rest: SearchForm (the criteria), SearchResults (the list) and SearchActions (what is
// done with the results).

#include "core/engine/SessionEvents.h"
#include "core/window/SearchActions.h"
#include "core/window/SearchForm.h"
#include "core/window/SearchResults.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

namespace tandrel {

class SearchWindow : public QWidget {
    Q_OBJECT
public:
    using Hooks = SearchHooks;
    SearchWindow(QWidget* session, Hooks hooks);
    ~SearchWindow() override;

    // Opens the window on `folder` (absolute, ends in "/") with the criteria reset.
    void search(const std::string& folder);
    // Handles the search events; false for any other.
    bool handle(const SessionEvent& e);
    bool searching() const { return searching_; }
    // Tests choose the download folder without a dialog.
    void setPickFolder(std::function<QString(QWidget*)> pick) {
        hooks_.pickFolder = std::move(pick);
    }
    // Search, or Stop search while the engine walks.
    void searchButtonClick();
    void closeWindow();

    SearchForm* form() const { return form_; }
    SearchResults* results() const { return results_; }
    SearchActions* actions() const { return actions_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void searchEnded(const char* text);
    bool dragFromList(QEvent* event);
    bool listKey(QKeyEvent* key);

    Hooks hooks_;
    QWidget* session_;
    SearchForm* form_ = nullptr;
    SearchResults* results_ = nullptr;
    SearchActions* actions_ = nullptr;
    bool searching_ = false;
    QPoint pressAt_;
    bool pressed_ = false;
};

} // namespace tandrel
