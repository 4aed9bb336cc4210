#pragma once
// The session's life in its window: the start (settings tree, log files, engine), what the
// user does to the connection (new session, reconnect, connect, disconnect) and the end
// (close, the forced exit when the engine won't quit, the process exit).

#include "core/window/SessionContext.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QTimer;
class QWidget;

namespace tandrel {

class EngineLink;

class SessionLife : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(bool on)> enableToolbar;
        // The window stops taking activations: it is closing.
        std::function<void()> closing;
        // Writes the window's geometry into the host record.
        std::function<void()> storeGeometry;
        std::function<void()> hideWindow;
        // Releases every engine waiting on the window; the process is about to be forced out.
        std::function<void()> shutdownPort;
        // What goes just before the process exits.
        std::function<void()> beforeExit;
    };

    SessionLife(SessionContext context, EngineLink& link, Hooks hooks);

    // Keeps the start command and the settings tree the session starts on, and opens the
    // log files.
    void begin(std::string pendingStartCommand);
    void startEngine();
    // From now on an engine that ends is noticed.
    void watchEngine();
    void onLoginCompleted();

    void newSession();
    void askReconnect();
    void connectSession();
    void disconnectSession();
    void reconnect();

    // The close box: the window closes on the next turn (likeToCloseTick).
    void requestClose();
    void exitProcess(int code);
    void setProcessExit(std::function<void(int)> exitProcess);
    void addCloseBlocker(QWidget* window);
    bool shuttingDown() const { return shuttingDown_; }

private:
    void openLogFiles();
    void checkEngineEnded();
    bool closeMustWait() const;
    void likeToCloseTick();
    void crashTick();

    SessionContext ctx_;
    EngineLink& link_;
    Hooks hooks_;
    std::string pendingStartCommand_;
    std::string settingsFile_; // the settings tree the session started on
    bool shuttingDown_ = false;
    bool closing_ = false;
    bool endedNoticeShown_ = false;
    std::function<void(int)> exitProcess_;
    std::vector<QPointer<QWidget>> closeBlockers_;
    QTimer* crashTimer_ = nullptr;
    QTimer* likeToClose_ = nullptr;
    QTimer* engineWatch_ = nullptr;
};

} // namespace tandrel
