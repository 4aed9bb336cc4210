#include "qtplatform/keyring/DesktopKeyring.h"

#include "shared/Trace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <qt6keychain/keychain.h>
#include <string>
#include <sys/stat.h>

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

class DesktopKeyring : public PasswordKeeper {
public:
    std::optional<std::string> read(const PasswordKey& key) override {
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

    bool write(const PasswordKey& key, const std::string& password) override {
        // The engine saves its host record at every login and speed record: the entry is only
        // rewritten when it changed, so the keyring's file is not written again and again.
        // Nothing is remembered between calls: other programs change the keyring too.
        if (read(key) == password)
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

    bool remove(const PasswordKey& key) override {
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

    void post(std::function<void()> task) override {
        if (QThread::currentThread() == context_.thread()) {
            task();
            return;
        }
        QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
    }

private:
    static void trace(const char* what, const QKeychain::Job& job) {
        debugTrace(std::string("keyring ") + what + ": " + std::to_string(job.error()) + " " +
                   job.errorString().toStdString());
    }

    QObject context_; // lives in the thread that opened the keyring
};

} // namespace

std::shared_ptr<PasswordKeeper> openDesktopKeyring() {
    if (keyringSwitchedOff() || !secretServiceOnBus())
        return nullptr;
    return std::make_shared<DesktopKeyring>();
}

KeyringSession::KeyringSession() : keeper_(openDesktopKeyring()) {
    if (!keeper_)
        return;
    installPasswordKeeper(keeper_);
    moveScrambledPasswords(*keeper_);
}

KeyringSession::~KeyringSession() {
    if (keeper_)
        installPasswordKeeper(nullptr);
}

} // namespace tandrel
