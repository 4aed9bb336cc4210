#pragma once
// The session window's controls and their layout: the toolbar's actions, the standard buttons,
// the address bar, the pane of FTP messages, the folder tree beside the file list, and the
// status bar with its lock panel; which of them show, and what the status panels say.

#include "core/engine/SessionEvents.h"
#include "core/window/Navigator.h"

#include <QObject>
#include <array>
#include <string>

class QAction;
class QLabel;
class QMainWindow;
class QSplitter;
class QToolBar;
class QToolButton;

namespace tandrel {

class AddressBox;
class FileListView;
class FolderTree;
class MessagePane;

class SessionLayout : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction *back = nullptr, *forward = nullptr, *up = nullptr, *stop = nullptr,
                *refresh = nullptr, *download = nullptr, *upload = nullptr, *del = nullptr,
                *folders = nullptr, *search = nullptr, *sync = nullptr, *go = nullptr,
                *reconnect = nullptr, *close = nullptr;
    };
    // The View menu's switches of the standard buttons, the address bar, the status bar and
    // the FTP messages, in that order.
    using Switches = std::array<QAction*, 4>;

    SessionLayout(QMainWindow* window, Navigator::Engine navigation);

    const Actions& actions() const { return act_; }
    MessagePane* pane() const { return pane_; }
    FolderTree* tree() const { return tree_; }
    FileListView* list() const { return list_; }
    AddressBox* addressBox() const { return addressBox_; }
    Navigator* navigator() const { return nav_; }

    // Shows or hides the bars and the pane as the settings say, and ties them to the switches.
    void applyLayoutSettings(const Switches& switches);
    void showFolders(bool show);
    // Shows the folder tree `width` wide.
    void showFoldersAt(int width);
    void enableToolbar(bool on);
    // The status panels follow the window's width.
    void resizePanels(int windowWidth);
    // The engine's status line; the lock follows the control connection's encryption (`tls`
    // describes it, empty when plain).
    void statusText(const StatusPanels& panels, const std::string& tls);

private:
    void buildActions();
    void buildLayout(Navigator::Engine navigation);

    QMainWindow* window_;
    Actions act_;
    QToolBar* buttonsBar_ = nullptr;
    QToolBar* addressBar_ = nullptr;
    AddressBox* addressBox_ = nullptr;
    QToolButton* goButton_ = nullptr;
    MessagePane* pane_ = nullptr;
    QSplitter* vertical_ = nullptr;
    QSplitter* horizontal_ = nullptr;
    FolderTree* tree_ = nullptr;
    FileListView* list_ = nullptr;
    Navigator* nav_ = nullptr;
    QLabel* panels_[3] = {};
    QLabel* lockPanel_ = nullptr; // shown while the control connection is encrypted
};

} // namespace tandrel
