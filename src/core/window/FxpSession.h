#pragma once
// The session window's part in a server-to-server copy: its endpoint for the other session
// windows, the progress window, and the hand-shake between the two windows. The session whose
// items were dragged becomes the master (its server sends); the one they were dropped on
// becomes the slave (its server receives). The engines do the FTP work (master and slave commands);
// this class carries their messages to the partner and the partner's to the engine.
//
// On this desktop the drop target learns where the items came from, not the other way round:
// the target tells the source over the endpoint, and the source then starts the copy as its
// own drag would have. The target passes on the drag's token with it; the source starts a copy
// only of a drag it made itself, lately, and only once.

#include "core/engine/SessionEvents.h"
#include "core/window/SessionContext.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QTimer;

namespace tandrel {

class SessionEndpoint;
class FxpProgressWindow;
struct PeerMessage;

class FxpSession : public QObject {
    Q_OBJECT
public:
    enum class Role { None, Master, Slave };

    // `addCloseBlocker` keeps a closing session alive while the progress window shows.
    FxpSession(SessionContext context, const std::function<void(QWidget*)>& addCloseBlocker);
    ~FxpSession() override;

    // Opens the endpoint under `id` (the process id when 0). Once only; later calls do nothing.
    bool listen(qint64 id = 0);
    qint64 id() const { return id_; }
    SessionEndpoint* endpoint() const { return endpoint_; }
    FxpProgressWindow* transferWind() const { return wind_; }
    Role role() const { return role_; }
    qint64 partner() const { return partner_; }
    // Whether the session window takes input; false from the hand-shake to the end of a copy.
    bool windowEnabled() const;

    // Source side: a drag of `dragList` starts; returns the token it carries.
    QByteArray offerDrag(const std::string& dragList);
    // Target side: items of the session `source` were dropped on this window.
    void itemsDroppedHere(qint64 source, const QByteArray& token, const std::string& dragList);
    // Source side: this session's items (the drag list) were dropped on session `partner`.
    void startMaster(qint64 partner, const std::string& dragList);

    // Events of this session's engine that belong to the copy; false for any other.
    bool handle(const SessionEvent& e);

private:
    void onPeerMessage(const PeerMessage& m);
    void onPeerGone(qint64 peer);
    // Source side: whether `token` and `dragList` are those of a drag this window offered; a
    // token is good for one copy.
    bool takeOffer(const QByteArray& token, const std::string& dragList);
    void completed(bool failed, const QString& why = {});
    // The slave's window ends the copy once its engine has ended the file it stores.
    void endCopy(bool failed);
    void finishWhenIdle();
    void line(const QString& text, bool red = false);
    bool overSftp() const;
    // The window's own controls only: the progress window, the overwrite question and the
    // error boxes are its children and must still take the user's answer.
    void enableWindow(bool on);
    void partnerLost();
    bool postToPartner(int n, qint64 wParam, const std::string& text = {});
    // Hands a command to the engine as soon as it is idle, without waiting for it here: the
    // messages of the copy arrive while the engine works, and a handler that waited would hold
    // up every message behind it.
    void placeWhenIdle(SessionCommand command);
    void placePending();

    SessionContext ctx_;
    SessionEndpoint* endpoint_ = nullptr;
    FxpProgressWindow* wind_ = nullptr;
    qint64 id_ = 0;
    qint64 partner_ = 0;
    Role role_ = Role::None;
    std::vector<std::string> paths_; // what the master copies
    std::deque<SessionCommand> pending_;
    QTimer* placer_ = nullptr;
    struct Offer {
        QByteArray token;
        std::string dragList;
        QElapsedTimer age;
    };
    std::vector<Offer> offers_;
    QTimer* finisher_ = nullptr;
    bool finishFailed_ = false;
};

} // namespace tandrel
