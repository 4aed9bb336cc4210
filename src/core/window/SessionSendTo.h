#pragma once
// The session window's New and Send To menus. New makes a folder, or a file from one of the
// user's templates, on the server; Send To hands the selection to a target of the suite's own
// Send To folder (a folder, a program, the mail program, the documents folder).
//
// The file types come from the menu loader, a thread of its own; the targets are read when
// the session starts.

#include "core/engine/SessionEvents.h"
#include "core/window/SessionContext.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace tandrel {

class MenuLoader;
class SearchWindow;
struct NewFileType;
struct SendToTarget;

class SessionSendTo : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> newFolder;
        // Selects the folder tree's node as an entry of its parent folder; false when it can't.
        std::function<bool()> selectTreeNodeInParent;
        // The absolute remote paths of the list's selection.
        std::function<std::vector<std::string>()> selectedPaths;
        std::function<SearchWindow*()> search;
    };

    SessionSendTo(SessionContext context, Hooks hooks);
    ~SessionSendTo() override;

    // A New sub-menu: "Folder" at once, the file types once the menu loader has read them.
    QMenu* newMenu(QWidget* parent, const char* objectName);
    // A Send To sub-menu; its items come from the Send To folder when the session starts.
    QMenu* sendToMenu(QWidget* parent, const char* objectName, const QString& caption);

    // Starts the menu loader (once) and reads the Send To targets.
    void start(SessionPort& port);
    // Ends the menu loader: before the port it reports to goes.
    void stopLoader();
    void MenusLoadedDone(const std::vector<NewFileType>& types);
    // The folders of mail attachments go when the session ends.
    void removeSendToFolders();

private:
    enum class Origin { List, Tree, Search };
    void fillNewMenu(QMenu* menu);
    void onNewExtensionClick(std::size_t index);
    void loadSendToMenu();
    void fillSendToMenu(QMenu* menu, Origin origin);
    void onSendToClick(std::size_t index, Origin origin);
    void onTreeSendToClick(std::size_t index);
    void sendToMail(const std::vector<std::string>& paths);

    SessionContext ctx_;
    Hooks hooks_;
    std::unique_ptr<MenuLoader> menuLoader_;
    std::vector<QMenu*> newMenus_, sendToMenus_;
    std::vector<NewFileType> newFileTypes_;
    std::vector<SendToTarget> sendToTargets_;
    std::vector<std::string> sendToFolders_; // mail attachments, kept until the session ends
};

} // namespace tandrel
