/*
 * Hands a request from a later launcher to the first one as a single text line: the message
 * number, an optional space and address, then a newline. `becomeFirst` needs the private folder
 * that the constructor prepared. It takes a non-blocking exclusive `flock` on the lock file,
 * removes any stale socket and listens. In the first instance, `acceptConnections` reads one line
 * per connection, emits `requestReceived` for a valid request, then writes the acknowledgement and
 * disconnects. `forward` runs in a later instance: it retries connecting until its deadline,
 * writes the line, and succeeds only when the reply starts with `kAck`.
 */
#include "launcher/SingleInstance.h"

#include "shared/Trace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel::launcher {

namespace {

constexpr char kAck[] = "OK\n";
// A request line is short; anything longer is not from us.
constexpr qint64 kMaxLine = 64 * 1024;

// The folder must be ours and closed to others: the socket in it accepts wishes that start
// sessions.
bool preparePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is tolerated, so an existing folder is not trusted but goes through the same checks
    // below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // `lstat` does not follow links, so a symbolic link at this path fails `S_ISDIR`, and the uid
    // test rejects a folder owned by another user.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Group and other bits are stripped only when some are set. A failing `chmod` makes the whole
    // folder unusable.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QByteArray encodeRequest(const ConsoleRequest& request) {
    QByteArray line = QByteArray::number(request.message);
    if (!request.address.isEmpty())
        line += ' ' + request.address.toUtf8();
    return line + '\n';
}

std::optional<ConsoleRequest> decodeRequest(const QByteArray& line) {
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(1);
    // Only the first space splits the line, so the address may itself contain spaces.
    const qsizetype blank = text.indexOf(' ');
    bool ok = false;
    ConsoleRequest r;
    // For "1025 host:21\n", the newline is chopped, `blank` is 4, the message is 1025 and the
    // address is "host:21". For "1026\n", the whole text is parsed and the address stays empty. An
    // empty text or "7" gives nullopt.
    r.message = text.left(blank < 0 ? text.size() : blank).toInt(&ok);
    if (!ok || (r.message != kPopupConnect && r.message != kPopupOptions))
        return std::nullopt;
    if (blank >= 0)
        r.address = QString::fromUtf8(text.mid(blank + 1));
    return r;
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    folderOk_ = preparePrivateFolder(folder_);
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::defaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(runtime)))
        return QFile::decodeName(runtime) + QStringLiteral("/tandrel-1.2");
    return QDir::tempPath() + QStringLiteral("/tandrel-1.2-%1").arg(::getuid());
}

bool SingleInstance::becomeFirst() {
    // Once the lock is held, a repeated call does nothing and reports success.
    if (lockFd_ >= 0)
        return true;
    if (!folderOk_) {
        debugTrace("SingleInstance: runtime folder unusable: " + folder_.toStdString());
        return false;
    }
    const QByteArray lock = QFile::encodeName(lockPath());
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of blocking. The descriptor is closed so
    // failed attempts leave nothing open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open until the destructor, and the lock lasts as long as it does.
    lockFd_ = fd;
    // Holding the lock, any socket file left here belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen is only traced. The lock is still held and true is returned, so a later
    // instance's `forward` fails to connect until its deadline.
    if (!server_->listen(socketPath()))
        debugTrace("SingleInstance: cannot listen: " + server_->errorString().toStdString());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    // One `newConnection` signal may stand for several pending sockets, so all of them are
    // drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for more data. Once more than `kMaxLine` bytes are buffered
            // without a newline, the connection is dropped.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            const auto request = decodeRequest(socket->readLine(kMaxLine));
            if (request)
                Q_EMIT requestReceived(*request);
            // The acknowledgement goes out after the emit whether or not the line decoded, and the
            // connection then closes after a single request.
            socket->write(kAck);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::forward(const ConsoleRequest& request,
                             std::chrono::milliseconds timeout) const {
    // One deadline covers connecting, writing and reading, so `timeout` bounds the whole exchange.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The first instance takes its lock a moment before it listens: keep trying until the
    // deadline rather than giving up on the first refusal.
    for (;;) {
        socket.connectToServer(socketPath());
        // Each attempt waits at most 500 ms or the time left. After a refusal the loop sleeps up
        // to 50 ms before trying again.
        if (socket.waitForConnected(
                static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500))))
            break;
        // Aborting resets the socket so the next `connectToServer` starts from an unconnected
        // state.
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    socket.write(encodeRequest(request));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray answer;
    // Data is gathered until a newline arrives. Each wait uses only the time that remains.
    while (!answer.contains('\n')) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith(kAck);
}

} // namespace tandrel::launcher
