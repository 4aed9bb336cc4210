#pragma once
// Where one session window meets the session windows of other processes: a local socket in the
// user's private runtime folder, named after the session's id (its process id), so a peer is
// found from its id alone. Messages are small frames {n, wParam, lParam, sender, data}. Every
// frame is acknowledged by the receiver; send() waits for that acknowledgement (keeping the
// window's events going) up to a time-out, post() does not wait.
//
// A peer that is gone is noticed without waiting for a reply: a connection to it that closes, a
// connection from it that closes while its socket takes no new one, a socket file where nobody
// listens (the file is then removed), or no socket at all. Each is
// reported once per peer through peerGone().
//
// Received messages are handed on from the event loop, never from inside the socket's
// notification, so a handler may run a nested event loop (a command of the engine) and still
// receive the next message.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <cstdint>

class QLocalServer;
class QLocalSocket;

namespace tandrel {

struct PeerMessage {
    // A constructor rather than an aggregate, so a message can name only its first fields.
    PeerMessage(int number = 0, qint64 w = 0, qint64 l = 0, qint64 from = 0, QByteArray bytes = {})
        : n(number), wParam(w), lParam(l), sender(from), data(std::move(bytes)) {}

    int n = 0;
    qint64 wParam = 0;
    qint64 lParam = 0;
    qint64 sender = 0; // filled in by the sending endpoint
    QByteArray data;
};

class SessionEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kSendTimeoutMs = 5000;
    // A frame longer than this is not from a session of ours.
    static constexpr qint64 kMaxFrame = 1024 * 1024;

    // `id` names the socket; a session uses its process id.
    explicit SessionEndpoint(qint64 id, QObject* parent = nullptr);
    ~SessionEndpoint() override;

    // Creates the private folder and listens; a socket file of this id left by a dead process
    // is replaced. False (with errorText()) when that fails.
    bool listen();
    qint64 id() const { return id_; }
    QString errorText() const { return error_; }
    static QString socketPath(qint64 id);

    // Queues a frame to the peer; false when the peer cannot be reached (then peerGone follows).
    bool post(qint64 peer, PeerMessage m);
    // Delivers a frame and waits until the peer acknowledges it, at most `timeoutMs`, while the
    // caller's event loop keeps running. False on time-out or when the peer is gone.
    bool send(qint64 peer, PeerMessage m, int timeoutMs = kSendTimeoutMs);

    // Whether a connection to the peer can be made now (a quick check; true when one is open).
    bool reachable(qint64 peer);

Q_SIGNALS:
    void received(const tandrel::PeerMessage& message);
    void peerGone(qint64 peer);

private:
    void acceptConnections();
    void readFrames(QLocalSocket* socket);
    QLocalSocket* connectionTo(qint64 peer);
    void lost(qint64 peer);
    bool writeFrame(QLocalSocket* socket, quint8 kind, quint32 seq, const PeerMessage& m);

    qint64 id_;
    QString error_;
    QLocalServer* server_ = nullptr;
    QHash<qint64, QPointer<QLocalSocket>> outgoing_;
    QHash<QLocalSocket*, qint64> incomingSender_;
    QHash<QLocalSocket*, QByteArray> buffers_;
    bool waitForAck(qint64 peer, QLocalSocket* socket, quint32 seq, int timeoutMs);

    QSet<quint32> waiting_; // sends waiting for their acknowledgement
    QSet<quint32> acked_;
    QSet<qint64> goneReported_;
    quint32 nextSeq_ = 1;
};

} // namespace tandrel
