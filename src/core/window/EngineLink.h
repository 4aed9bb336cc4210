#pragma once
// The session window's line to its engine: starts an engine, hands it one command at a time
// and waits for it while the window keeps working, and runs commands later on a timer.
//
// An engine that ended stays (never freed) when Reconnect starts a new one: messages it
// posted may still be on their way.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/window/SessionRules.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace tandrel {

class HostRecord;
class SessionControl;

class EngineLink : public QObject {
    Q_OBJECT
public:
    EngineLink(QObject* parent, SessionPort& port, HostRecord& host);
    ~EngineLink() override;

    SessionControl* engine() const { return engine_; }
    // Starts a new engine, which becomes the session's.
    SessionControl* startEngine();
    // Hands one command to the engine and returns when the engine has finished it. Keeps the
    // window working meanwhile. Returns false at once when the engine has ended.
    bool doCommand(const SessionCommand& command);
    void execDelayedCommand(const SessionCommand& command, int intervalMs, int times);
    // Handles what is waiting, or sleeps one step until something arrives.
    void pumpOnce();
    // Asks every engine to quit and lets them go; the window is going away.
    void endEngines();

private:
    bool waitWhileEngineBusy(SessionControl* engine);
    void settleEngineMessages();
    void delayedCommandTick();

    SessionPort& port_;
    HostRecord& host_;
    std::vector<std::unique_ptr<SessionControl>> engines_;
    SessionControl* engine_ = nullptr;
    DelayedCommand delayed_;
    QTimer* delayedCommandTimer_ = nullptr;
    QTimer* pumpStep_ = nullptr; // bounds each wait of a loop that waits for the engine
};

} // namespace tandrel
