#pragma once
// The session window: one FTP session per process, shown as an address bar, a toolbar, the
// pane of FTP messages, a folder tree, a file list and a status bar. All FTP work is done by
// the engine thread; the window hands it one command at a time (doCommand) and handles the
// messages it reports through the window port.

#include "core/engine/SessionCommand.h"
#include "core/window/MenuRules.h"
#include "core/window/SessionItemsDrag.h"
#include "core/window/SessionRules.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/HostInfo.h"
#include "shared/WindowPort.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QKeyEvent;
class QTreeWidgetItem;

namespace tandrel {

class MessagePane;
class QtWindowPort;
class AddressBox;
class FileListView;
class FolderTree;
class FxpSession;
class Navigator;
class SessionDragSource;
class SessionDropTarget;
class SmallPrompts;
class SessionControl;
class PasswordPrompt;
class CertificateDialog;
class PropertiesWindows;
class SyncWizard;
class TransferWindows;
class SearchWindow;
class MenuLoader;
class TipWindow;
class ErrorReportDialog;
struct NewFileType;
struct SendToTarget;

class SessionWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SessionWindow(QWidget* parent = nullptr);
    ~SessionWindow() override;

    // Items dragged out of another session window and dropped here.
    void sessionItemsDropped(const core::SessionItemsDrag& drag);

    // The part of the start that follows the hand-over: loads (or creates) the host record,
    // applies its geometry and arms the start timer that starts the engine.
    void beginSession(const ThostInfo& info, std::string pendingStartCommand);

    // Hands one command to the engine and returns when the engine has finished it. Keeps the
    // window working meanwhile. Returns false at once when the engine has ended.
    bool doCommand(const SessionCommand& command);
    bool doCommand(const std::string& text);
    void execDelayedCommand(const std::string& command, int intervalMs, int times);
    void enableToolbar(bool on);

    static std::string getVersionNumber();

    // How the process ends (the engine's last message, the forced exit, closing a session
    // whose engine has ended). Tests replace it.
    void setProcessExit(std::function<void(int)> exitProcess);
    // A window (progress, deletion, threaded transfers) whose visibility keeps a closing
    // session alive until it is hidden.
    void addCloseBlocker(QWidget* window);
    // The boxes the window shows (error, mode questions). Tests answer them without a modal
    // loop.
    void setMessageBoxes(MessageBoxes boxes) { boxes_ = std::move(boxes); }

    MessagePane* messagePane() const { return pane_; }
    PasswordPrompt* passwordWind() const { return passwordWind_; }
    CertificateDialog* certificateWind() const { return certificateWind_; }
    // Where the engines of this window report to.
    WindowPort& windowPort() const;
    TransferWindows* transferWindows() const { return transfers_; }
    PropertiesWindows* propertiesWindows() const { return props_; }
    SyncWizard* syncWizard() const { return sync_; }
    SearchWindow* searchWindow() const { return search_; }
    TipWindow* tipWindow() const { return tip_; }
    ErrorReportDialog* errorReportForm() const { return errorReport_; }
    SessionDragSource* dragSource() const { return drag_; }
    SessionDropTarget* dropTarget() const { return drop_; }
    FxpSession* fxpSession() const { return fxp_; }
    QComboBox* addressBox() const;
    FileListView* fileList() const { return list_; }
    FolderTree* folderTree() const { return tree_; }
    QAction* backAction() const { return backAct_; }
    QAction* forwardAction() const { return forwardAct_; }
    QAction* upAction() const { return upAct_; }
    QAction* goAction() const { return goAct_; }
    QAction* foldersAction() const { return foldersAct_; }
    QAction* reconnectAction() const { return reconnectAct_; }
    QAction* uploadAction() const { return uploadAct_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* listPopup() const { return listPopup_; }
    QAction* searchAction() const { return searchAct_; }
    QAction* syncAction() const { return syncAct_; }
    // A menu item by its object name ("Delete2", "Properties1", ...).
    QAction* item(const char* objectName) const;
    // What the menus' rules look at, as things stand now.
    MenuFacts menuFacts() const;

    // The commands behind the menus, the toolbar and the keys.
    void deleteSelectedItems();
    void renameSelectedItem();
    void propertiesOfSelection();
    void newSession();
    void execCustomCommand(const QString& text);
    // The argument of a command for the list's selection: its rows' absolute paths.
    std::vector<std::string> selectedPaths() const;
    SessionControl* engine() const { return engine_; }
    HostRecord& hostRecord() { return host_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class SearchOrigin { FileMenu, ListPopup, Tree, Toolbar };
    enum class ClipboardAction { Cut, Copy, Paste, CopyUrl };

    void buildActions();
    void buildMenus();
    void buildPopups();
    QMenu* newMenu(QWidget* parent, const char* objectName);
    QMenu* sendToMenu(QWidget* parent, const char* objectName, const QString& caption);
    QAction* addItem(QMenu* menu, const char* objectName, const QString& caption,
                     std::function<void()> handler = {});
    void watchKeys();
    bool listKey(QKeyEvent* event);
    bool treeKey(QKeyEvent* event);

    // Commands (SessionWindowCommands.cpp).
    bool treeHasFocus() const;
    bool selectTreeNodeInParent(QTreeWidgetItem** node = nullptr);
    void openSelection();
    void openSelectedFiles();
    void searchFrom(SearchOrigin origin);
    void buildSearchWindow();
    void downloadSelection(bool threaded);
    void downloadButton();
    void downloadTreeNode();
    void uploadFiles(bool threaded);
    void synchronise();
    std::vector<std::string> syncNames(bool fromTree);
    void runOnServer();
    void newFolder();
    void hideItems();
    void showHiddenItems();
    void deleteTreeNode();
    void renameTreeNode();
    void listItemEdited(const std::string& oldName, const QString& newName);
    void treeNodeEdited(const std::string& path, const std::string& oldName,
                        const QString& newName);
    bool renameRefused(const std::string& oldName, const QString& newName);
    void treeNodeProperties(bool selectInList);
    void executeCommand();
    void getFileByName();
    void putFileByName();
    void clipboardCommand(ClipboardAction action);
    // Drag and drop (SessionWindowDragDrop.cpp).
    void buildDragAndDrop();
    // Clipboard (SessionWindowClipboard.cpp).
    bool addressHasFocus() const;
    void copyItems(bool cut);
    void pasteItems();
    void copyUrlToClipboard();
    void selectAll();
    void invertSelection();
    void askReconnect();
    void connectSession();
    void disconnectSession();
    void connectionOptions();
    void generalOptions();
    void showHelp();
    void about();
    void notAvailableYet(const QString& feature);

    // New and Send To menus, tips and the error report (SessionWindowSendTo.cpp).
    enum class SendToOrigin { List, Tree, Search };
    void startShellMenus();
    void MenusLoadedDone(const WindowMessage& m);
    void fillNewMenu(QMenu* menu);
    void onNewExtensionClick(std::size_t index);
    void loadSendToMenu();
    void fillSendToMenu(QMenu* menu, SendToOrigin origin);
    void onSendToClick(std::size_t index, SendToOrigin origin);
    void onSendToClick2(std::size_t index);
    void sendToMail(const std::vector<std::string>& paths);
    void removeSendToFolders();
    void buildTipAndReport();
    void Createerrorreport1Click();
    bool connectedNow() const;
    void buildLayout();
    void applyLayoutSettings();
    void openLogFiles();
    void startup();
    void startEngine();
    void checkEngineEnded();
    void reconnect();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onMessage(const WindowMessage& m);
    void onLoginCompleted();
    void mainThreadQuit();
    void threadChangedDir();
    void onListChange(const WindowMessage& m);
    void modeChange(const WindowMessage& m);
    void sendErrorMessage(const WindowMessage& m);
    void updateFTPMessages(const WindowMessage& m);
    void statusText(const WindowMessage& m);
    void getPasswordBox(const WindowMessage& m);
    void serverCertificate(const WindowMessage& m);
    void editProgram(const WindowMessage& m);
    void onActvt(Qt::ApplicationState state);
    void delayedCommandTick();
    void likeToCloseTick();
    void crashTick();
    void showFolders(bool show);
    bool waitWhileEngineBusy(SessionControl* engine);
    void settleEngineMessages();
    bool closeMustWait() const;
    void exitProcess(int code);

    // Host record and start-up state.
    HostRecord host_;
    std::string pendingStartCommand_;
    std::string settingsFile_; // the settings tree the session started on
    bool shuttingDown_ = false;
    bool closing_ = false;
    bool endedNoticeShown_ = false;
    DelayedCommand delayed_;

    // The engine of the session; an engine that ended stays (never freed) when Reconnect
    // starts a new one.
    std::unique_ptr<QtWindowPort> port_;
    std::vector<std::unique_ptr<SessionControl>> engines_;
    SessionControl* engine_ = nullptr;
    std::unique_ptr<MenuLoader> menuLoader_; // after port_: ends before it

    std::function<void(int)> exitProcess_;
    MessageBoxes boxes_ = MessageBoxes::standard();
    std::vector<QPointer<QWidget>> closeBlockers_;
    QMetaObject::Connection activation_;

    // Controls.
    QToolBar* buttonsBar_ = nullptr;
    QToolBar* addressBar_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* listPopup_ = nullptr;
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
    PasswordPrompt* passwordWind_ = nullptr;
    CertificateDialog* certificateWind_ = nullptr;
    TransferWindows* transfers_ = nullptr;
    SmallPrompts* prompts_ = nullptr;
    PropertiesWindows* props_ = nullptr;
    SyncWizard* sync_ = nullptr;
    SearchWindow* search_ = nullptr;
    TipWindow* tip_ = nullptr;
    ErrorReportDialog* errorReport_ = nullptr;
    std::vector<QMenu*> newMenus_, sendToMenus_;
    std::vector<NewFileType> newFileTypes_;
    std::vector<SendToTarget> sendToTargets_;
    std::vector<std::string> sendToFolders_; // mail attachments, kept until the session ends
    SessionDragSource* drag_ = nullptr;
    SessionDropTarget* drop_ = nullptr;
    FxpSession* fxp_ = nullptr;

    QAction *backAct_ = nullptr, *forwardAct_ = nullptr, *upAct_ = nullptr, *stopAct_ = nullptr,
            *refreshAct_ = nullptr, *downloadAct_ = nullptr, *uploadAct_ = nullptr,
            *deleteAct_ = nullptr, *foldersAct_ = nullptr, *searchAct_ = nullptr,
            *syncAct_ = nullptr, *goAct_ = nullptr, *reconnectAct_ = nullptr, *closeAct_ = nullptr;
    QAction *viewButtonsAct_ = nullptr, *viewAddressAct_ = nullptr, *viewStatusAct_ = nullptr,
            *viewMessagesAct_ = nullptr;

    // Timers.
    QTimer* startTimer_ = nullptr;
    QTimer* delayedCommandTimer_ = nullptr;
    QTimer* crashTimer_ = nullptr;
    QTimer* likeToClose_ = nullptr;
    QTimer* engineWatch_ = nullptr;
    QTimer* pumpStep_ = nullptr; // bounds each wait of a loop that waits for the engine
};

} // namespace tandrel
