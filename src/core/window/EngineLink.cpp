#include "core/window/EngineLink.h"

#include "core/engine/SessionControl.h"
#include "shared/Trace.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace tandrel {

namespace {

constexpr int kPumpStepMs = 10;

} // namespace

EngineLink::EngineLink(QObject* parent, SessionPort& port, HostRecord& host)
    : QObject(parent), port_(port), host_(host) {
    delayedCommandTimer_ = new QTimer(this);
    delayedCommandTimer_->setInterval(0);
    delayedCommandTimer_->setSingleShot(true);
    connect(delayedCommandTimer_, &QTimer::timeout, this, &EngineLink::delayedCommandTick);
    pumpStep_ = new QTimer(this);
    pumpStep_->setSingleShot(true);
}

EngineLink::~EngineLink() {
    endEngines();
}

void EngineLink::endEngines() {
    for (auto& e : engines_)
        e->quit();
    engines_.clear();
    engine_ = nullptr;
}

SessionControl* EngineLink::startEngine() {
    engines_.push_back(std::make_unique<SessionControl>(port_, host_));
    engine_ = engines_.back().get();
    engine_->setOnIdle([dispatcher = QAbstractEventDispatcher::instance()] {
        if (dispatcher)
            dispatcher->wakeUp();
    });
    return engine_;
}

// Handles what is waiting, or sleeps until something arrives: an engine message, the engine
// going idle (it wakes this thread) or the step's timer, which bounds the wait for anything
// that wakes nobody. A fixed sleep here cost every synchronous engine message up to a step.
void EngineLink::pumpOnce() {
    pumpStep_->start(kPumpStepMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool EngineLink::waitWhileEngineBusy(SessionControl* engine) {
    if (engine->idle())
        return !engine->ended();
    while (!engine->idle()) {
        if (engine->ended())
            return false;
        pumpOnce();
    }
    settleEngineMessages();
    return !engine->ended();
}

void EngineLink::settleEngineMessages() {
    // The wake-up that ended a wait may have come before what the engine posted last (the
    // search's results, a synchronisation's result per file, "completed"), and a command
    // the engine finished before the wait began needed no wait at all: the caller goes on
    // only once all of that has been handled.
    QCoreApplication::processEvents();
}

bool EngineLink::doCommand(const SessionCommand& command) {
    SessionControl* engine = engine_;
    if (!engine)
        return false;
    debugTrace(std::string("doCommand: ") + commandName(command));
    // The engine may slip its own keep-alive in between the wait and the placing.
    do {
        if (!waitWhileEngineBusy(engine))
            return false;
    } while (!engine->send(command));
    const bool alive = waitWhileEngineBusy(engine);
    if (alive)
        settleEngineMessages(); // also when the engine was done before the wait began
    return alive;
}

void EngineLink::execDelayedCommand(const SessionCommand& command, int intervalMs, int times) {
    delayedCommandTimer_->setInterval(intervalMs);
    delayed_.arm(command, times);
    delayedCommandTimer_->start();
}

void EngineLink::delayedCommandTick() {
    delayedCommandTimer_->stop();
    doCommand(delayed_.command());
    if (delayed_.afterRun())
        delayedCommandTimer_->start();
}

} // namespace tandrel
