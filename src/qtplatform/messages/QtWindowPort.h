#pragma once
// The WindowPort of a real window: every message becomes a queued Qt event for one target
// object, so messages from a worker thread keep their order and are handled on the target's
// thread wherever that thread processes events (its main loop, a modal box, a waiting loop
// that calls processEvents).
//
// A sent message waits for its handler with short timed waits and gives up once the port is
// shut down, so a window that goes away can never leave a worker blocked. Questions (ask) that
// are still open at shutdown are abandoned: the asking thread gets an empty answer.

#include "shared/WindowPort.h"

#include <QEvent>
#include <QPointer>
#include <functional>
#include <memory>

class QObject;

namespace tandrel {

class QtWindowPort : public WindowPort {
public:
    using Handler = std::function<void(const WindowMessage&)>;
    static constexpr QEvent::Type kEventType = static_cast<QEvent::Type>(QEvent::User + 1);

    // The target must live on a thread that runs an event loop and must outlive every use of
    // the port (call shutdown() before it goes).
    explicit QtWindowPort(QObject* target);
    ~QtWindowPort() override;
    QtWindowPort(const QtWindowPort&) = delete;
    QtWindowPort& operator=(const QtWindowPort&) = delete;

    // Runs on the target's thread for each message. A question's handler keeps the message's
    // reply slot and answers it when the user has decided; a message that reaches no handler
    // has its question abandoned and its sender released.
    void setHandler(Handler handler);

    void post(WindowMessage m) override;
    bool send(WindowMessage m) override;

    // From now on sends return false at once, posts are dropped (a question is abandoned at
    // once), and every question still waiting for its answer is abandoned.
    void shutdown();
    bool isShutDown() const;

private:
    struct Shared;
    class Filter;

    std::shared_ptr<Shared> shared_;
    QPointer<QObject> target_;
    QPointer<QObject> filter_;
};

} // namespace tandrel
