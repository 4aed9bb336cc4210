#pragma once
// One launcher per user. The first instance holds a lock file for its whole life (the kernel
// drops it when the process ends, even on a crash) and listens on a local socket beside it; a
// later instance finds the lock taken, hands its wish to the first over the socket and ends.

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QLocalServer;

namespace tandrel::launcher {

// The wishes a later instance can hand over.
inline constexpr int kPopupConnect = 1025; // show the connect dialog (filled from `address`)
inline constexpr int kPopupOptions = 1026; // show the settings

struct ConsoleRequest {
    int message = kPopupConnect;
    QString address;
    bool operator==(const ConsoleRequest&) const = default;
};

QByteArray encodeRequest(const ConsoleRequest& request);
std::optional<ConsoleRequest> decodeRequest(const QByteArray& line);

// How long a later instance waits for the first one to answer.
inline constexpr std::chrono::milliseconds kForwardTimeout{60000};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds console.lock and console.sock; made owner-only when created.
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/tandrel-1.2, or a per-user folder under the temporary folder when the
    // session has no runtime folder.
    static QString defaultFolder();

    // Takes the lock and starts listening. False when another process holds the lock, or when
    // the folder can't be used (then the caller can only run as the one instance it is).
    bool becomeFirst();
    bool isFirst() const { return lockFd_ >= 0; }
    // Whether the folder was usable at all.
    bool folderUsable() const { return folderOk_; }

    // Hands `request` to the first instance and waits for its acknowledgement; false when none
    // came within `timeout` (no listener, or a first instance that hangs).
    bool forward(const ConsoleRequest& request,
                 std::chrono::milliseconds timeout = kForwardTimeout) const;

    QString socketPath() const { return folder_ + QStringLiteral("/console.sock"); }
    QString lockPath() const { return folder_ + QStringLiteral("/console.lock"); }

Q_SIGNALS:
    // Emitted in the first instance; the acknowledgement goes out after the handlers ran.
    void requestReceived(const tandrel::launcher::ConsoleRequest& request);

private:
    void acceptConnections();

    QString folder_;
    bool folderOk_ = false;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

} // namespace tandrel::launcher
