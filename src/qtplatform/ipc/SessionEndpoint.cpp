/*
 * Carries frames between session processes over local sockets. Each frame is a 4-byte big-endian
 * length followed by a QDataStream body of kind, sequence number and message fields. Incoming data
 * goes through acceptConnections and readFrames, which acknowledge each message and emit received
 * from a queued call. Outgoing traffic goes through connectionTo, which keeps one socket per peer
 * in outgoing_; send() also puts its sequence number in waiting_ and polls until readFrames moves
 * it into acked_. goneReported_ limits peerGone to one signal per peer until a new connection to
 * that peer succeeds.
 */
#include "qtplatform/ipc/SessionEndpoint.h"

#include "platform/ipc/RuntimeDir.h"
#include "shared/Trace.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

namespace tandrel {

namespace {

// Frame kinds; a frame of any other kind is decoded and dropped.
constexpr quint8 kMessage = 1;
constexpr quint8 kAck = 2;
constexpr int kConnectMs = 1000;

// Another user's process cannot enter the private folder; the check is for a folder that was
// made by someone else before us and slipped past.
bool sameUser(QLocalSocket* socket) {
    // SO_PEERCRED gives the uid of the process at the other end; a socket without a descriptor, or
    // a failed query, counts as another user.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

SessionEndpoint::SessionEndpoint(qint64 id, QObject* parent) : QObject(parent), id_(id) {}

// The socket file is removed only when this endpoint was listening on it.
SessionEndpoint::~SessionEndpoint() {
    for (auto& s : outgoing_)
        if (s)
            s->abort();
    if (server_) {
        server_->close();
        QFile::remove(socketPath(id_));
    }
}

QString SessionEndpoint::socketPath(qint64 id) {
    return QFile::decodeName(platform::ipc::sessionSocketPath(id).c_str());
}

bool SessionEndpoint::listen() {
    if (server_)
        return true;
    if (!platform::ipc::preparePrivateFolder(platform::ipc::runtimeDir())) {
        error_ = QStringLiteral("the runtime folder %1 is not private")
                     .arg(QFile::decodeName(platform::ipc::runtimeDir().c_str()));
        return false;
    }
    // Our id is our process id: a socket file of that name belongs to a process that is gone.
    QLocalServer::removeServer(socketPath(id_));
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath(id_))) {
        error_ = server->errorString();
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SessionEndpoint::acceptConnections);
    return true;
}

void SessionEndpoint::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!sameUser(socket)) {
            debugTrace("SessionEndpoint: connection of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            const qint64 sender = incomingSender_.take(socket);
            buffers_.remove(socket);
            socket->deleteLater();
            // A connection that closes is not yet a peer that died (it may have others): the
            // peer is gone when its own socket no longer takes a connection.
            if (sender)
                reachable(sender);
        });
        // Data that arrived before readyRead was connected would otherwise wait until the next
        // chunk comes.
        if (socket->bytesAvailable() > 0)
            readFrames(socket);
    }
}

bool SessionEndpoint::writeFrame(QLocalSocket* socket, quint8 kind, quint32 seq,
                                 const PeerMessage& m) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // Example: with empty data the body is 1+4+4+8+8+8 bytes plus the 4-byte length of data, 37
    // bytes in all, so an acknowledgement is a 41-byte frame.
    out << kind << seq << qint32(m.n) << m.wParam << m.lParam << m.sender << m.data;
    QByteArray frame;
    QDataStream head(&frame, QIODevice::WriteOnly);
    head << quint32(body.size());
    frame += body;
    if (socket->write(frame) != frame.size())
        return false;
    socket->flush();
    return true;
}

void SessionEndpoint::readFrames(QLocalSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // buffer keeps a partial frame between calls; each turn of the loop takes one complete frame
    // off its front.
    while (buffer.size() >= 4) {
        QDataStream head(buffer);
        quint32 length = 0;
        head >> length;
        // A length above kMaxFrame closes the connection at once instead of waiting for that many
        // bytes.
        if (length > kMaxFrame) {
            debugTrace("SessionEndpoint: oversized frame, connection closed");
            buffers_.remove(socket);
            socket->abort();
            return;
        }
        if (buffer.size() < qsizetype(4 + length))
            return;
        QDataStream in(buffer.mid(4, length));
        // Removed before decoding, so a body that fails to decode is skipped and the next frame
        // still starts at the front.
        buffer.remove(0, 4 + length);
        quint8 kind = 0;
        quint32 seq = 0;
        qint32 n = 0;
        PeerMessage m;
        in >> kind >> seq >> n >> m.wParam >> m.lParam >> m.sender >> m.data;
        if (in.status() != QDataStream::Ok)
            continue;
        m.n = n;
        if (kind == kAck) {
            // An acknowledgement counts only while a send() waits for that number; late ones and
            // those for post() are dropped, so acked_ does not keep growing.
            if (waiting_.contains(seq))
                acked_.insert(seq);
            continue;
        }
        if (kind != kMessage)
            continue;
        // Acknowledged at once, on the socket the message came on, before it is handled.
        writeFrame(socket, kAck, seq, PeerMessage{});
        if (m.sender)
            incomingSender_[socket] = m.sender;
        // Out of the socket's notification: the handler may wait in an event loop of its own.
        QMetaObject::invokeMethod(
            this, [this, m] { Q_EMIT received(m); }, Qt::QueuedConnection);
    }
}

QLocalSocket* SessionEndpoint::connectionTo(qint64 peer) {
    // An open connection is reused; otherwise a new attempt blocks for up to kConnectMs.
    if (QLocalSocket* s = outgoing_.value(peer); s && s->state() == QLocalSocket::ConnectedState)
        return s;
    if (QLocalSocket* old = outgoing_.take(peer))
        old->deleteLater();
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(socketPath(peer));
    if (!socket->waitForConnected(kConnectMs)) {
        const auto error = socket->error();
        socket->deleteLater();
        // A socket file nobody listens on is what a crashed session leaves behind.
        if (error == QLocalSocket::ConnectionRefusedError)
            QFile::remove(socketPath(peer));
        lost(peer);
        return nullptr;
    }
    outgoing_.insert(peer, socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, peer] {
        buffers_.remove(socket);
        // Another socket for this peer may already be current; only this one is removed.
        if (outgoing_.value(peer) == socket)
            outgoing_.remove(peer);
        socket->deleteLater();
        lost(peer);
    });
    // After a successful connection, a later loss of this peer is reported again.
    goneReported_.remove(peer);
    return socket;
}

void SessionEndpoint::lost(qint64 peer) {
    // Several closing sockets for one peer still give a single peerGone.
    if (goneReported_.contains(peer))
        return;
    goneReported_.insert(peer);
    debugTrace("SessionEndpoint: session " + std::to_string(peer) + " is gone");
    // In order with the messages that peer sent before it went.
    QMetaObject::invokeMethod(
        this, [this, peer] { Q_EMIT peerGone(peer); }, Qt::QueuedConnection);
}

bool SessionEndpoint::post(qint64 peer, PeerMessage m) {
    QLocalSocket* socket = connectionTo(peer);
    if (!socket)
        return false;
    m.sender = id_;
    return writeFrame(socket, kMessage, nextSeq_++, m);
}

bool SessionEndpoint::send(qint64 peer, PeerMessage m, int timeoutMs) {
    QLocalSocket* socket = connectionTo(peer);
    if (!socket)
        return false;
    m.sender = id_;
    const quint32 seq = nextSeq_++;
    // Registered before writing, so an acknowledgement read during the wait is accepted; both sets
    // are cleared whatever the outcome.
    waiting_.insert(seq);
    const bool ok =
        writeFrame(socket, kMessage, seq, m) && waitForAck(peer, socket, seq, timeoutMs);
    waiting_.remove(seq);
    acked_.remove(seq);
    return ok;
}

bool SessionEndpoint::waitForAck(qint64 peer, QLocalSocket* socket, quint32 seq, int timeoutMs) {
    QPointer<QLocalSocket> watched(socket);
    QElapsedTimer clock;
    clock.start();
    // Each turn waits up to 10 ms for data, reads it, then runs other events for up to 10 ms so
    // the window stays responsive; the loop ends on the acknowledgement, a closed or deleted
    // socket, or after timeoutMs (5000 by default).
    while (!acked_.contains(seq)) {
        if (!watched || watched->state() != QLocalSocket::ConnectedState)
            return false;
        if (clock.elapsed() >= timeoutMs) {
            debugTrace("SessionEndpoint: no acknowledgement from " + std::to_string(peer));
            return false;
        }
        watched->waitForReadyRead(10);
        if (watched)
            readFrames(watched);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool SessionEndpoint::reachable(qint64 peer) {
    // Not a pure test: a successful check leaves the connection open, and a failed one reports the
    // peer gone.
    return connectionTo(peer) != nullptr;
}

} // namespace tandrel
