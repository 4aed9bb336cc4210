#pragma once
// Moving between the remote folders of the session: the address box, Back, Forward, Up, double
// clicks in the file list, the folder tree and the mouse and keyboard back buttons. Every move
// is one engine command; what the current folder is, only the engine says (its current path),
// and the address box shows it once the engine reports a change.

#include "core/engine/SessionCommand.h"
#include "core/window/NavigationHistory.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace tandrel {

class AddressBox;
class FileListView;
class FolderTree;

class Navigator : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget* window = nullptr; // the session window: back buttons anywhere in it count
        QAction* back = nullptr;
        QAction* forward = nullptr;
        QAction* up = nullptr;
        QAction* go = nullptr;
        QList<QWidget*> historyButtons; // the Back and Forward buttons, for their hints
        AddressBox* address = nullptr;
        FolderTree* tree = nullptr;
        FileListView* list = nullptr;
    };
    struct Engine {
        std::function<bool(const SessionCommand&)> doCommand;
        std::function<std::string()> currentPath;
        std::function<std::vector<std::string>()> knownPaths;
    };

    Navigator(const Controls& controls, Engine engine, QObject* parent = nullptr);
    ~Navigator() override;

    // The engine recorded a current folder.
    void threadChangedDir();

    void back();
    void forward();
    void up();
    void go();
    void listDoubleClick();
    void syncTreeView(const std::string& nodePath);
    // A back or forward button of the mouse or keyboard.
    void appCommand();
    // A disconnect forgets where the session has been.
    void clearHistory();

    const NavigationHistory& history() const { return history_; }

Q_SIGNALS:
    // A double click that is not on exactly one folder or link: the files are to be opened.
    void openFilesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pushHistory();
    void updateHistoryButtons();
    void open(const std::string& path);

    Controls c_;
    Engine engine_;
    NavigationHistory history_;
};

// The folder a link entry of the list leads to: its text before "->", trimmed.
std::string linkName(const std::string& caption);

} // namespace tandrel
