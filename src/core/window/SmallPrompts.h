#pragma once
// The session window's small dialogs: the server's HELP text, a raw command, direct download
// and upload by typed name, the server's connection options, hiding entries from the file
// list and editing what is hidden. Each dialog is made once, hidden, and reused.
//
// The window reaches the engine, the address box and the file list only through the hooks,
// so the dialogs can be driven without a session.

#include "core/engine/HiddenItems.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace tandrel {

class HostRecord;
class ServerOptionsDialog;
class ExecuteCommandDialog;
class DirectDownloadDialog;
class HideItemDialog;
class DirectUploadDialog;
class ServerHelpWindow;
class HiddenItemsDialog;

// The download of a typed remote name: a name without "/" is taken in the current folder
// (`addressText`, ending in "/"), one with "/" as the server resolves it.
SessionCommand directDownloadCommand(const QString& remoteName, const QString& localFolder,
                                     const std::string& addressText);
// A change to the folder when one was typed, then the upload of the file.
std::vector<SessionCommand> directUploadCommands(const QString& localFile,
                                                 const QString& remoteFolder);

// What the user asked to hide: the folder tree's selected node, or the list's selection.
struct HideRequest {
    struct Item {
        std::string name; // the entry's name as listed (for a link, without its target)
        bool folderOrLink = false;
    };
    bool treeFocus = false;
    std::string treeNodeName;
    std::vector<Item> items;
};

class SmallPrompts : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool(const SessionCommand&)> doCommand;
        // The address box: the current remote folder with a trailing "/".
        std::function<std::string()> addressText;
        // The engine's current remote folder, read after a command has changed it.
        std::function<std::string()> currentPath;
        HostRecord* host = nullptr;
        std::function<HiddenItems()> hiddenItems;
        std::function<void(HiddenItems)> setHiddenItems;
        // The current server's capabilities and the commands chosen from them, one per line;
        // empty or unset when no session is connected.
        std::function<std::string()> capabilitiesText;

        // Left empty: the standard dialogs and boxes. Tests answer them in place.
        std::function<QString(QWidget* parent)> pickFolder;
        std::function<QString(QWidget* parent)> pickFile;
        std::function<void(QWidget* parent, const QString& text)> errorBox;
        std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                             const QString& label)>
            askText;
        // Shows a dialog modally and returns its result code.
        std::function<int(QDialog* dialog)> runModal;
    };

    SmallPrompts(QWidget* window, Hooks hooks);

    // The server-help events (show or hide, the lines); false for any other event.
    bool handle(const SessionEvent& e);
    // Activation brings a visible server-help window to the front.
    void raiseVisible();

    // The menu commands. Each modal dialog returns before its commands are sent.
    void executeCommand();
    void execCustomCommand(const QString& text);
    void getFile();
    void putFile();
    void connectionOptions();
    void hide(const HideRequest& request);
    void showHiddenItems();

    ServerHelpWindow* serverHelpWind() const { return serverHelp_; }
    ExecuteCommandDialog* executeDialog() const { return execute_; }
    DirectDownloadDialog* getFileDialog() const { return getFile_; }
    DirectUploadDialog* putFileDialog() const { return putFile_; }
    ServerOptionsDialog* connectionOptionsDialog() const { return options_; }
    HideItemDialog* hideDialog() const { return hide_; }
    HiddenItemsDialog* hiddenItemsDialog() const { return hidden_; }

private:
    void showError(const QString& text);
    bool send(const SessionCommand& command);
    std::string hostName() const;

    QWidget* window_;
    Hooks hooks_;
    ServerHelpWindow* serverHelp_ = nullptr;
    ExecuteCommandDialog* execute_ = nullptr;
    DirectDownloadDialog* getFile_ = nullptr;
    DirectUploadDialog* putFile_ = nullptr;
    ServerOptionsDialog* options_ = nullptr;
    HideItemDialog* hide_ = nullptr;
    HiddenItemsDialog* hidden_ = nullptr;
};

} // namespace tandrel
