#pragma once
// The session window: one FTP session per process, shown as an address bar, a toolbar, the
// pane of FTP messages, a folder tree, a file list and a status bar. All FTP work is done by
// the engine thread; the window hands it one command at a time (doCommand) and handles the
// messages it reports through the window port.
//
// The window itself holds the layout and the wiring: each feature is a part it owns (the
// controls, the menus, the commands, the clipboard, drag and drop, New and Send To, search,
// synchronisation, the server-to-server partner, the transfer windows, the session's life),
// and each part reaches the window only through the context and hooks it is given.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/window/MenuRules.h"
#include "core/window/SessionItemsDrag.h"
#include "core/window/SessionLayout.h"
#include "core/window/SessionRules.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/ConnectProtocol.h"
#include "shared/HostInfo.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QTimer;

namespace tandrel {

class CertificateDialog;
class HostKeyDialog;
class EngineLink;
class ErrorReportDialog;
class FileListView;
class FolderTree;
class FxpSession;
class MessagePane;
class PasswordPrompt;
class PropertiesWindows;
template <class Event> class QtEventPort;
class SearchWindow;
class SessionClipboard;
class SessionCommands;
class SessionDragDrop;
class SessionDragSource;
class SessionDropTarget;
class SessionControl;
class SessionHelp;
class SessionLife;
class SessionMenus;
class SessionSearch;
class SessionSendTo;
class SessionSync;
class SmallPrompts;
class SyncWizard;
class TipWindow;
class TransferWindows;

class SessionWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SessionWindow(QWidget* parent = nullptr);
    ~SessionWindow() override;

    // Items dragged out of another session window and dropped here.
    void sessionItemsDropped(const core::SessionItemsDrag& drag);

    // The part of the start that follows the hand-over: loads (or creates) the host record,
    // applies its geometry and arms the start timer that starts the engine.
    // `protocol` is the user's choice for this connection; without one the host's record
    // decides.
    void beginSession(const ThostInfo& info, std::string pendingStartCommand,
                      std::optional<ConnectProtocol> protocol = std::nullopt);

    // Hands one command to the engine and returns when the engine has finished it. Keeps the
    // window working meanwhile. Returns false at once when the engine has ended.
    bool doCommand(const SessionCommand& command);
    void execDelayedCommand(const SessionCommand& command, int intervalMs, int times);

    // How the process ends (the engine's last message, the forced exit, closing a session
    // whose engine has ended). Tests replace it.
    void setProcessExit(std::function<void(int)> exitProcess);
    // A window (progress, deletion, threaded transfers) whose visibility keeps a closing
    // session alive until it is hidden.
    void addCloseBlocker(QWidget* window);
    // The boxes the window shows (error, mode questions). Tests answer them without a modal
    // loop.
    void setMessageBoxes(MessageBoxes boxes) { boxes_ = std::move(boxes); }

    SessionControl* engine() const;
    HostRecord& hostRecord() { return host_; }
    // Where the engines of this window report to.
    SessionPort& windowPort() const;

    // A menu item by its object name ("deleteAction", "listPropertiesAction", ...).
    QAction* item(const char* objectName) const;

    // The parts and controls as they are now, for tests and benchmarks. The dialogs made on
    // first use are null until then.
    struct Parts {
        MessagePane* messagePane;
        QComboBox* addressBox;
        FileListView* fileList;
        FolderTree* folderTree;
        const SessionLayout::Actions& actions;
        SessionMenus* menus;
        PasswordPrompt* passwordWind;
        CertificateDialog* certificateWind;
        TransferWindows* transferWindows;
        PropertiesWindows* propertiesWindows;
        SyncWizard* syncWizard;
        SearchWindow* searchWindow;
        TipWindow* tipWindow;
        ErrorReportDialog* errorReportForm;
        SessionDragSource* dragSource;
        SessionDropTarget* dropTarget;
        FxpSession* fxpSession;
        HostKeyDialog* hostKeyWind;
    };
    Parts parts() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildParts();
    void wireActions();
    void wireMenus();
    void startup();
    void onEvent(const SessionEvent& e);
    // The events no part takes: false for those of the parts.
    bool ownEvent(const SessionEvent& e);
    void onListChange(const ev::ListChanged& e);
    void sendErrorMessage(const Asked<ErrorBox>& e);
    void onActvt(Qt::ApplicationState state);

    HostRecord host_;
    MessageBoxes boxes_ = MessageBoxes::standard();
    std::unique_ptr<QtEventPort<SessionEvent>> port_;
    QMetaObject::Connection activation_;
    QTimer* startTimer_ = nullptr;

    // The parts; the window (their parent) owns them.
    EngineLink* link_ = nullptr;
    SessionLayout* layout_ = nullptr;
    SessionMenus* menus_ = nullptr;
    SessionCommands* commands_ = nullptr;
    SessionLife* life_ = nullptr;
    SessionClipboard* clipboard_ = nullptr;
    SessionDragDrop* dragDrop_ = nullptr;
    SessionSendTo* sendTo_ = nullptr;
    SessionSearch* search_ = nullptr;
    SessionSync* sync_ = nullptr;
    SessionHelp* help_ = nullptr;
    PasswordPrompt* passwordWind_ = nullptr;
    CertificateDialog* certificateWind_ = nullptr;
    HostKeyDialog* hostKeyWind_ = nullptr;
    TransferWindows* transfers_ = nullptr;
    SmallPrompts* prompts_ = nullptr;
    PropertiesWindows* props_ = nullptr;
    FxpSession* fxp_ = nullptr;
};

} // namespace tandrel
