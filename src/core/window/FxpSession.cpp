#include "core/window/FxpSession.h"

#include "core/dialogs/FxpProgressWindow.h"
#include "core/engine/CommandArgs.h"
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionRules.h"
#include "platform/ipc/SharedBlock.h"
#include "qtplatform/ipc/SessionEndpoint.h"
#include "shared/HostInfo.h"
#include "shared/Trace.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <utility>

namespace tandrel {

namespace {

// A drop ends a drag within moments; a token older than this is not taken.
constexpr qint64 kOfferLifeMs = 2 * 60 * 1000;
constexpr std::size_t kOffersKept = 8;
// What the other session says failed is shown as one short line.
constexpr qsizetype kReasonChars = 300;

QString reasonLine(const QByteArray& data) {
    QString text = QString::fromUtf8(data.left(kReasonChars));
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = ' ';
    return text;
}

// A copy between servers needs FTP on both sides: the servers send each other the data.
constexpr const char* kFtpOnly =
    "Server-to-server copy works between two FTP sessions only; SFTP servers cannot send files to "
    "each other.";

} // namespace

FxpSession::FxpSession(SessionContext context, const std::function<void(QWidget*)>& addCloseBlocker)
    : QObject(context.window), ctx_(std::move(context)) {
    wind_ = new FxpProgressWindow(ctx_.window);
    connect(wind_, &FxpProgressWindow::cancelRequested, this, [this] {
        if (SessionControl* e = ctx_.engine())
            e->stop(StopWord::Cancel);
    });
    addCloseBlocker(wind_);
    placer_ = new QTimer(this);
    placer_->setInterval(5);
    connect(placer_, &QTimer::timeout, this, &FxpSession::placePending);
    finisher_ = new QTimer(this);
    finisher_->setInterval(10);
    connect(finisher_, &QTimer::timeout, this, &FxpSession::finishWhenIdle);
}

QByteArray FxpSession::offerDrag(const std::string& dragList) {
    std::erase_if(offers_, [](const Offer& o) { return o.age.hasExpired(kOfferLifeMs); });
    if (offers_.size() >= kOffersKept)
        offers_.erase(offers_.begin());
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    Offer offer;
    offer.token = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    offer.dragList = dragList;
    offer.age.start();
    offers_.push_back(offer);
    return offer.token;
}

bool FxpSession::takeOffer(const QByteArray& token, const std::string& dragList) {
    const auto it = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) {
        return !token.isEmpty() && o.token == token && o.dragList == dragList &&
               !o.age.hasExpired(kOfferLifeMs);
    });
    if (it == offers_.end())
        return false;
    offers_.erase(it);
    return true;
}

void FxpSession::placeWhenIdle(SessionCommand command) {
    pending_.push_back(std::move(command));
    placePending();
    if (!pending_.empty())
        placer_->start();
}

void FxpSession::placePending() {
    SessionControl* engine = ctx_.engine();
    if (!engine || engine->ended())
        pending_.clear();
    while (!pending_.empty() && engine->send(pending_.front()))
        pending_.pop_front();
    if (pending_.empty())
        placer_->stop();
}

FxpSession::~FxpSession() = default;

bool FxpSession::listen(qint64 id) {
    if (endpoint_)
        return true;
    id_ = id ? id : QCoreApplication::applicationPid();
    // A block of this id can only be left over from a process that is gone.
    platform::ipc::SharedBlock::remove(id_);
    endpoint_ = new SessionEndpoint(id_, this);
    connect(endpoint_, &SessionEndpoint::received, this, &FxpSession::onPeerMessage);
    connect(endpoint_, &SessionEndpoint::peerGone, this, &FxpSession::onPeerGone);
    if (!endpoint_->listen()) {
        debugTrace("FxpSession: no endpoint: " + endpoint_->errorText().toStdString());
        return false;
    }
    return true;
}

void FxpSession::enableWindow(bool on) {
    if (QWidget* w = ctx_.window->centralWidget())
        w->setEnabled(on);
    ctx_.window->menuBar()->setEnabled(on);
    ctx_.window->statusBar()->setEnabled(on);
    for (QToolBar* bar : ctx_.window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        bar->setEnabled(on);
}

bool FxpSession::windowEnabled() const {
    const QWidget* w = ctx_.window->centralWidget();
    return !w || w->isEnabled();
}

bool FxpSession::overSftp() const {
    return ctx_.host && ctx_.host->get().protocol == Protocol::Sftp;
}

void FxpSession::line(const QString& text, bool red) {
    ctx_.pane->appendLine(text, red ? QColor(Qt::red) : QColor(Qt::black));
}

bool FxpSession::postToPartner(int n, qint64 wParam, const std::string& text) {
    if (endpoint_ && partner_ &&
        endpoint_->post(partner_, PeerMessage{n, wParam, 0, 0, QByteArray::fromStdString(text)}))
        return true;
    partnerLost();
    return false;
}

void FxpSession::itemsDroppedHere(qint64 source, const QByteArray& token,
                                  const std::string& dragList) {
    // Items dropped on their own window go nowhere.
    if (!endpoint_ || source == id_)
        return;
    if (role_ != Role::None || !ctx_.engine() || ctx_.engine()->ended()) {
        line("A server to server transfer is already running in this session.", true);
        return;
    }
    if (overSftp()) {
        line(kFtpOnly, true);
        return;
    }
    if (!endpoint_->post(source, PeerMessage{FxpItemsDropped, 0, 0, 0,
                                             token + '\n' + QByteArray::fromStdString(dragList)}))
        line("The session the items came from cannot be reached.", true);
}

void FxpSession::startMaster(qint64 partner, const std::string& dragList) {
    SessionControl* engine = ctx_.engine();
    // A command still running (a listing, a keep-alive) is waited for by the copy's own
    // command; another copy is not.
    if (role_ != Role::None || !engine || engine->ended()) {
        debugTrace("FxpSession: drop ignored, a copy is running or the session has ended");
        return;
    }
    // The drag list names the items by their paths, wherever they are (the list's folder, the
    // tree's folder, search results); the copy works out where each one goes.
    std::vector<std::string> paths = splitCommandItems(dragList).items;
    if (paths.empty())
        return;
    paths_ = std::move(paths);
    partner_ = partner;
    role_ = Role::Master;
    line("Server to server transfer initiated! Entering Master-mode...");
    if (!endpoint_->send(partner_, PeerMessage{FxpInitHost, id_, 0, 0, {}})) {
        line("The other session did not answer.", true);
        role_ = Role::None;
        partner_ = 0;
    }
}

void FxpSession::onPeerMessage(const PeerMessage& m) {
    SessionControl* engine = ctx_.engine();
    switch (m.n) {
    case FxpItemsDropped: {
        const qsizetype cut = m.data.indexOf('\n');
        const QByteArray token = cut < 0 ? QByteArray() : m.data.left(cut);
        const std::string dragList = m.data.mid(cut + 1).toStdString();
        if (cut < 0 || !takeOffer(token, dragList)) {
            debugTrace("FxpSession: a copy not asked for by a drag of this window was refused");
            break;
        }
        if (overSftp()) {
            // Said here and in the window the items were dropped on, where the user looks.
            line(kFtpOnly, true);
            endpoint_->post(m.sender, PeerMessage{FxpCompleted, 1, 0, 0, QByteArray(kFtpOnly)});
            break;
        }
        startMaster(m.sender, dragList);
        break;
    }
    case FxpInitHost: // OnFXP_INIT_HOST: we are the slave
        if (role_ != Role::None) {
            debugTrace("FxpSession: second partner refused");
            endpoint_->post(m.sender, PeerMessage{FxpCompleted, 1, 0, 0, {}});
            break;
        }
        partner_ = m.wParam;
        role_ = Role::Slave;
        if (engine)
            engine->fxp().storeFailed = false;
        line("Server to server transfer initiated! Entering slave-mode...");
        enableWindow(false);
        postToPartner(FxpInitSlave, 1);
        break;
    case FxpInitSlave: // OnFXP_INIT_SLAVE
        if (role_ != Role::Master || m.sender != partner_ || !engine)
            break;
        line("Slave connection established.");
        enableWindow(false);
        engine->fxp().self = id_;
        engine->fxp().partner = partner_;
        engine->fxp().partnerGone = false;
        placeWhenIdle(cmd::FxpMaster{paths_});
        break;
    case FxpPreparePasv: // OnFXP_PreparePASV
        if (role_ != Role::Slave || m.sender != partner_ || !engine)
            break;
        engine->fxp().self = id_;
        engine->fxp().partner = m.wParam;
        engine->fxp().partnerGone = false;
        // The master has finished the file before this one, if one is still being stored.
        engine->fxp().sourceFinished = true;
        placeWhenIdle(cmd::FxpSlave{});
        break;
    case FxpPrepareComplete: // OnFXP_PrepareComplete
        if (engine && m.sender == partner_)
            engine->fxp().state = 0;
        break;
    case FxpFileExists: // OnFXP_FileExists
        if (engine && m.sender == partner_)
            engine->fxp().state = 1;
        break;
    case FxpOverWriteResult: // OnFXP_OverWriteResult
        if (engine && m.sender == partner_)
            engine->fxp().answer = static_cast<int>(m.wParam);
        break;
    case FxpCompleted:
        // The session the items came from refused the copy before it began.
        if (role_ == Role::None && m.sender != partner_ && m.wParam == 1 && !m.data.isEmpty()) {
            line(reasonLine(m.data), true);
            break;
        }
        if (m.sender != partner_)
            break;
        // A slave still waiting on its server stops now.
        if (engine) {
            engine->fxp().sourceFinished = true;
            if (m.wParam == 1)
                engine->fxp().partnerGone = true;
        }
        completed(m.wParam == 1, m.wParam == 1 ? reasonLine(m.data) : QString());
        break;
    default:
        break;
    }
}

bool FxpSession::handle(const SessionEvent& e) {
    bool taken = true;
    std::visit(Overloaded{
                   [&](const ev::FxpWindow& w) {
                       if (w.shown) {
                           wind_->showProgress(FxpProgress{});
                           wind_->show();
                       } else {
                           wind_->hide();
                       }
                   },
                   [&](const ev::FxpUpdate& u) { wind_->showProgress(u.progress); },
                   [&](const ev::FxpDone& d) { completed(d.failed); },
                   [&](const ev::ToPartner& r) { postToPartner(r.word, r.value, r.text); },
                   [&](const auto&) { taken = false; },
               },
               e);
    return taken;
}

void FxpSession::completed(bool failed, const QString& why) {
    if (role_ == Role::None)
        return;
    if (failed && !why.isEmpty())
        line(why, true);
    // The copy is over: a file the master asked for after all is not stored.
    pending_.clear();
    if (role_ == Role::Slave) {
        // The slave's engine may still be storing the last file; the copy is over when it has
        // stored or given it up.
        finishFailed_ = finishFailed_ || failed;
        finishWhenIdle();
        if (role_ != Role::None)
            finisher_->start();
        return;
    }
    endCopy(failed);
}

void FxpSession::endCopy(bool failed) {
    role_ = Role::None;
    enableWindow(true);
    if (failed)
        line("Server to server mode completed unsuccessfully.", true);
    else
        line("Server to server mode completed successfully.");
}

void FxpSession::finishWhenIdle() {
    SessionControl* e = ctx_.engine();
    if (e && !e->ended() && !e->idle())
        return;
    finisher_->stop();
    // The master hears only the source server; a file the target refused fails the copy here.
    const bool failed = std::exchange(finishFailed_, false) || (e && e->fxp().storeFailed);
    endCopy(failed);
}

void FxpSession::partnerLost() {
    if (role_ == Role::None)
        return;
    if (SessionControl* e = ctx_.engine())
        e->fxp().partnerGone = true;
    // What a partner that died had open is ours to remove now.
    platform::ipc::SharedBlock::remove(partner_);
    line("The other session of the server to server transfer has gone away.", true);
    // The master's engine ends the copy itself (and says so); a slave has nobody left to.
    if (role_ == Role::Slave)
        completed(true);
}

void FxpSession::onPeerGone(qint64 peer) {
    if (peer == partner_)
        partnerLost();
}

} // namespace tandrel
