#pragma once
// The EventPort of a real window: every event becomes a queued Qt event for one target object,
// so events from a worker thread keep their order and are handled on the target's thread
// wherever that thread processes events (its main loop, a modal box, a waiting loop that calls
// processEvents).
//
// A sent event waits for its handler with short timed waits and gives up once the port is shut
// down, so a window that goes away can never leave a worker blocked. Questions that are still
// open at shutdown are abandoned: the asking thread gets an empty answer.

#include "shared/EventPort.h"
#include "shared/WindowPort.h"

#include <QEvent>
#include <QPointer>
#include <functional>
#include <memory>

class QObject;

namespace tandrel {

// What every port does whatever its event type: the queue, the handler, the senders' waits
// and the shutdown.
class QtPortCore {
public:
    static constexpr QEvent::Type kEventType = static_cast<QEvent::Type>(QEvent::User + 1);

    // One event on its way; `reply` is its question's slot, if it is one.
    struct Item {
        virtual ~Item() = default;
        std::shared_ptr<ReplySlot> reply;
    };
    using Handler = std::function<void(const Item&)>;

    explicit QtPortCore(QObject* target);
    ~QtPortCore();
    QtPortCore(const QtPortCore&) = delete;
    QtPortCore& operator=(const QtPortCore&) = delete;

    void setHandler(Handler handler);
    void post(std::unique_ptr<Item> item);
    bool send(std::unique_ptr<Item> item);
    void shutdown();
    bool isShutDown() const;

private:
    struct Shared;
    class Filter;

    std::shared_ptr<Shared> shared_;
    QPointer<QObject> target_;
    QPointer<QObject> filter_;
};

template <class Event> class QtEventPort : public EventPort<Event> {
public:
    using Handler = std::function<void(const Event&)>;

    // The target must live on a thread that runs an event loop and must outlive every use of
    // the port (call shutdown() before it goes).
    explicit QtEventPort(QObject* target) : core_(target) {}

    // Runs on the target's thread for each event. A question's handler keeps the event's reply
    // slot and answers it when the user has decided; an event that reaches no handler has its
    // question abandoned and its sender released.
    void setHandler(Handler handler) {
        core_.setHandler([handler = std::move(handler)](const QtPortCore::Item& item) {
            handler(static_cast<const Typed&>(item).event);
        });
    }
    void post(Event e) override { core_.post(wrap(std::move(e))); }
    bool send(Event e) override { return core_.send(wrap(std::move(e))); }

    // From now on sends return false at once, posts are dropped (a question is abandoned at
    // once), and every question still waiting for its answer is abandoned.
    void shutdown() { core_.shutdown(); }
    bool isShutDown() const { return core_.isShutDown(); }

private:
    struct Typed : QtPortCore::Item {
        explicit Typed(Event e) : event(std::move(e)) {}
        Event event;
    };
    static std::unique_ptr<QtPortCore::Item> wrap(Event e) {
        auto item = std::make_unique<Typed>(std::move(e));
        item->reply = replySlotOf(item->event);
        return item;
    }

    QtPortCore core_;
};

// The launcher's port.
using QtWindowPort = QtEventPort<WindowMessage>;

} // namespace tandrel
