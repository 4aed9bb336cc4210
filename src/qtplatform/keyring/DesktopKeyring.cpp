#include "qtplatform/keyring/DesktopKeyring.h"

#include "shared/Trace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <qt6keychain/keychain.h>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace tandrel {

namespace {

const QString kService = QStringLiteral("tandrel");
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Long enough for the user to answer the keyring's own unlock prompt; a keyring that never
// answers must not hang the program.
constexpr int kJobTimeoutMs = 30000;

bool keyringSwitchedOff() {
    const char* value = std::getenv("TANDREL_KEYRING");
    return value && std::strcmp(value, "off") == 0;
}

// Without an address and without the usual socket, the bus library would try to start a bus
// of its own for the X display; a program that merely looks for a keyring must not do that.
bool sessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

bool secretServiceOnBus() {
    if (!sessionBusKnown())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    if (names->isServiceRegistered(kSecretService).value())
        return true;
    // gnome-keyring and KWallet are often started by the bus at the first call.
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kSecretService);
}

// Runs a job to its end inside a local event loop. On a time-out the job is left to delete
// itself whenever it finishes; nothing waits for it any more.
bool runJob(QKeychain::Job* job) {
    job->setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    timer.start(kJobTimeoutMs);
    if (!finished)
        loop.exec();
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        debugTrace("keyring: no answer in time");
        return false;
    }
    return true;
}

// The one thread of the process that talks to the keyring. QtKeychain queues its jobs in the
// thread of the first one, so every job of the process has to run on that same thread: it is
// made with the first keyring and ends when the application object goes.
QThread* keyringThread = nullptr;
QObject* keyringContext = nullptr; // lives in keyringThread

void endKeyringThread() {
    QObject* context = std::exchange(keyringContext, nullptr);
    QThread* thread = std::exchange(keyringThread, nullptr);
    if (!thread)
        return;
    QMetaObject::invokeMethod(
        context,
        [context] {
            delete context;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    thread->wait();
    delete thread;
}

QObject* startKeyringThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        keyringThread = new QThread;
        keyringThread->setObjectName(QStringLiteral("keyring"));
        keyringContext = new QObject;
        keyringContext->moveToThread(keyringThread);
        keyringThread->start();
        qAddPostRoutine(endKeyringThread);
    });
    return keyringContext;
}

// The calls of one keeper, in the order they were asked for. A task never starts inside
// another one's wait for the keyring (runJob's event loop dispatches queued calls too): each
// runs to its end before the next begins.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    // False once the queue was closed: the task will not run.
    bool push(std::function<void()> task, bool last = false) {
        {
            std::lock_guard guard(lock_);
            if (closed_)
                return false;
            tasks_.push_back(std::move(task));
            closed_ = last;
        }
        QMetaObject::invokeMethod(
            keyringContext, [queue = shared_from_this()] { queue->drain(); }, Qt::QueuedConnection);
        return true;
    }

    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
    }

private:
    void drain() {
        if (draining_)
            return;
        draining_ = true;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard guard(lock_);
                if (tasks_.empty())
                    break;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // One task that fails must not stop the ones after it.
            try {
                task();
            } catch (const std::exception& e) {
                debugTrace(std::string("keyring task: ") + e.what());
            }
        }
        draining_ = false;
    }

    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
    bool draining_ = false; // only touched on the keyring's thread
};

// A keyring that is locked (or not made yet) answers only once the user has answered the
// desktop's prompt: no window and no login may wait for that, so the calls run on the
// keyring's thread.
class DesktopKeyring : public PasswordKeeper {
public:
    DesktopKeyring() { startKeyringThread(); }

    ~DesktopKeyring() override { shutdown(); }

    std::optional<std::string> read(const PasswordKey& key) override {
        return call<std::optional<std::string>>([this, key] { return readHere(key); });
    }

    bool write(const PasswordKey& key, const std::string& password) override {
        return call<bool>([this, key, password] { return writeHere(key, password); });
    }

    bool remove(const PasswordKey& key) override {
        return call<bool>([this, key] { return removeHere(key); });
    }

    void post(std::function<void()> task) override {
        if (!queue_->push(std::move(task)))
            debugTrace("keyring: a task came after the end");
    }

    // Runs what was asked for so far; whatever comes later is refused, not left waiting.
    void shutdown() {
        if (onKeyringThread()) {
            queue_->close();
            return;
        }
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        if (queue_->push([done] { done->set_value(); }, true))
            finished.wait();
    }

    void waitForPending() {
        call<bool>([] { return true; });
    }

private:
    static bool onKeyringThread() { return QThread::currentThread() == keyringThread; }

    // Runs `work` on the keyring's thread and waits for its result. A thread with an event
    // loop (the window's) goes on handling its events meanwhile, as it did while a keyring
    // call ran on it.
    template <class R> R call(std::function<R()> work) {
        if (onKeyringThread())
            return work();
        struct Done {
            std::mutex lock;
            std::condition_variable changed;
            std::optional<R> result;
            QEventLoop* loop = nullptr; // the caller's, while it runs
        };
        auto done = std::make_shared<Done>();
        QEventLoop loop;
        const bool pumping = QThread::currentThread()->eventDispatcher() != nullptr;
        if (pumping)
            done->loop = &loop;
        const bool queued = queue_->push([done, work = std::move(work)] {
            R result = work();
            std::lock_guard guard(done->lock);
            done->result = std::move(result);
            done->changed.notify_all();
            if (done->loop)
                QMetaObject::invokeMethod(done->loop, "quit", Qt::QueuedConnection);
        });
        if (!queued)
            return R();
        auto finished = [&] {
            std::lock_guard guard(done->lock);
            return done->result.has_value();
        };
        // An application that quits ends every event loop of the thread; then the wait
        // goes on without one.
        if (pumping && !finished())
            loop.exec();
        std::unique_lock guard(done->lock);
        done->loop = nullptr;
        done->changed.wait(guard, [&] { return done->result.has_value(); });
        return std::move(*done->result);
    }

    std::optional<std::string> readHere(const PasswordKey& key) {
        const std::string name = passwordEntryName(key);
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(QString::fromStdString(name));
        std::optional<std::string> result;
        if (runJob(job)) {
            if (job->error() == QKeychain::NoError) {
                const QByteArray data = job->binaryData();
                result = std::string(data.constData(), static_cast<std::size_t>(data.size()));
            } else if (job->error() != QKeychain::EntryNotFound) {
                trace("read", *job);
            }
            delete job;
        }
        return result;
    }

    bool writeHere(const PasswordKey& key, const std::string& password) {
        // The engine saves its host record at every login and speed record: the entry is only
        // rewritten when it changed, so the keyring's file is not written again and again.
        // Nothing is remembered between calls: other programs change the keyring too.
        if (readHere(key) == password)
            return true;
        const std::string name = passwordEntryName(key);
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(QString::fromStdString(name));
        const QByteArray bytes(password.data(), static_cast<qsizetype>(password.size()));
        // As text when it is text, so that the desktop's keyring manager shows it readably.
        const QString text = QString::fromUtf8(bytes);
        if (text.toUtf8() == bytes)
            job->setTextData(text);
        else
            job->setBinaryData(bytes);
        bool ok = false;
        if (runJob(job)) {
            ok = job->error() == QKeychain::NoError;
            if (!ok)
                trace("write", *job);
            delete job;
        }
        return ok;
    }

    bool removeHere(const PasswordKey& key) {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(QString::fromStdString(passwordEntryName(key)));
        bool ok = false;
        if (runJob(job)) {
            ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            if (!ok)
                trace("remove", *job);
            delete job;
        }
        return ok;
    }

    static void trace(const char* what, const QKeychain::Job& job) {
        debugTrace(std::string("keyring ") + what + ": " + std::to_string(job.error()) + " " +
                   job.errorString().toStdString());
    }

    std::shared_ptr<TaskQueue> queue_ = std::make_shared<TaskQueue>();
};

} // namespace

std::shared_ptr<PasswordKeeper> openDesktopKeyring() {
    if (keyringSwitchedOff() || !secretServiceOnBus())
        return nullptr;
    return std::make_shared<DesktopKeyring>();
}

KeyringSession::KeyringSession(Move move) : keeper_(openDesktopKeyring()) {
    if (!keeper_)
        return;
    installPasswordKeeper(keeper_);
    if (move == Move::AtStart)
        moveScrambledPasswords();
}

void KeyringSession::moveScrambledPasswords() const {
    // Behind the program's back: the keyring may first ask the user to unlock it.
    if (keeper_)
        keeper_->post([keeper = keeper_.get()] { tandrel::moveScrambledPasswords(*keeper); });
}

KeyringSession::~KeyringSession() {
    if (!keeper_)
        return;
    installPasswordKeeper(nullptr);
    // What the program handed to the keyring is finished before it ends: a password that the
    // keyring refuses is still to be kept scrambled in the settings.
    static_cast<DesktopKeyring&>(*keeper_).shutdown();
}

void KeyringSession::waitForPending() const {
    if (keeper_)
        static_cast<DesktopKeyring&>(*keeper_).waitForPending();
}

} // namespace tandrel
