#include "qtplatform/messages/QtWindowPort.h"

#include "shared/Trace.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace tandrel {

namespace {

// Short enough that a sender notices a shutdown at once, long enough not to spin.
constexpr auto kSendPollStep = std::chrono::milliseconds(10);

// What a sender waits on: released when the handler has run, or when the event goes away
// without reaching one.
struct Latch {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    bool handled = false;

    void release(bool wasHandled) {
        {
            std::lock_guard guard(lock);
            if (done)
                return;
            done = true;
            handled = wasHandled;
        }
        cv.notify_all();
    }
};

class MessageEvent : public QEvent {
public:
    MessageEvent(std::unique_ptr<QtPortCore::Item> m, std::shared_ptr<Latch> latch)
        : QEvent(QtPortCore::kEventType), item(std::move(m)), latch_(std::move(latch)) {}

    // A queued event is also destroyed unhandled when its target is deleted first or the
    // application ends: the sender and the asker must not wait for it then.
    ~MessageEvent() override {
        if (!delivered_ && item->reply)
            item->reply->abandon();
        if (latch_)
            latch_->release(false);
    }

    void markDelivered() {
        delivered_ = true;
        if (latch_)
            latch_->release(true);
    }

    std::unique_ptr<QtPortCore::Item> item;

private:
    std::shared_ptr<Latch> latch_;
    bool delivered_ = false;
};

} // namespace

struct QtPortCore::Shared {
    Handler handler; // set and used on the target's thread only
    std::atomic<bool> down{false};
    std::mutex lock; // orders posts against shutdown; guards `questions`
    std::vector<std::weak_ptr<ReplySlot>> questions;
};

class QtPortCore::Filter : public QObject {
public:
    Filter(std::shared_ptr<Shared> shared, QObject* parent)
        : QObject(parent), shared_(std::move(shared)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != kEventType)
            return QObject::eventFilter(watched, event);
        auto* me = static_cast<MessageEvent*>(event);
        if (!shared_->handler)
            return true; // dropped: the event's destructor releases whoever waits
        try {
            shared_->handler(*me->item);
        } catch (const std::exception& e) {
            // An exception must not unwind through Qt's event dispatch.
            debugTrace(std::string("A window event's handler failed: ") + e.what());
        }
        me->markDelivered();
        return true;
    }

private:
    std::shared_ptr<Shared> shared_;
};

QtPortCore::QtPortCore(QObject* target) : shared_(std::make_shared<Shared>()), target_(target) {
    // The filter lives with the target, so the handler runs on the target's own thread.
    auto* filter = new Filter(shared_, target);
    target->installEventFilter(filter);
    filter_ = filter;
}

QtPortCore::~QtPortCore() {
    shutdown();
    if (filter_ && target_) {
        target_->removeEventFilter(filter_);
        delete filter_.data();
    }
}

void QtPortCore::setHandler(Handler handler) {
    shared_->handler = std::move(handler);
}

void QtPortCore::post(std::unique_ptr<Item> m) {
    std::lock_guard guard(shared_->lock);
    if (shared_->down || !target_) {
        if (m->reply)
            m->reply->abandon();
        return;
    }
    if (m->reply) {
        auto& q = shared_->questions;
        std::erase_if(q, [](const std::weak_ptr<ReplySlot>& w) {
            auto s = w.lock();
            return !s || s->answered();
        });
        q.push_back(m->reply);
    }
    QCoreApplication::postEvent(target_.data(), new MessageEvent(std::move(m), nullptr));
}

bool QtPortCore::send(std::unique_ptr<Item> m) {
    if (shared_->down)
        return false;
    if (target_ && QThread::currentThread() == target_->thread()) {
        // Waiting here for our own thread to handle it would never end.
        if (!shared_->handler)
            return false;
        shared_->handler(*m);
        return true;
    }
    auto latch = std::make_shared<Latch>();
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->down || !target_)
            return false;
        QCoreApplication::postEvent(target_.data(), new MessageEvent(std::move(m), latch));
    }
    std::unique_lock wait(latch->lock);
    while (!latch->done) {
        if (shared_->down)
            return false;
        latch->cv.wait_for(wait, kSendPollStep);
    }
    return latch->handled;
}

void QtPortCore::shutdown() {
    std::vector<std::weak_ptr<ReplySlot>> open;
    {
        std::lock_guard guard(shared_->lock);
        shared_->down = true;
        open.swap(shared_->questions);
    }
    for (auto& w : open)
        if (auto slot = w.lock())
            slot->abandon();
}

bool QtPortCore::isShutDown() const {
    return shared_->down;
}

} // namespace tandrel
