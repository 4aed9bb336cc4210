/*
 * Runs update checks on an UpdateWorker and turns the worker's messages, delivered through port_,
 * into dialogs. check starts a worker unless one is still running or shutdown has happened. An
 * update offer is held in openQuestion_ until the NewVersionQuestion form answers it, and a newer
 * offer answers the older one with no first. shutdown, run on application quit and from the
 * destructor, answers any open question with no, hides the form, then stops and joins the worker.
 */
#include "launcher/UpdateCheck.h"

#include "launcher/Hooks.h"
#include "launcher/NewVersionQuestion.h"
#include "launcher/UpdateDownloadProgress.h"
#include "launcher/UpdateRules.h"
#include "launcher/UpdateWorker.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QCoreApplication>
#include <QTimer>

namespace tandrel::launcher {

UpdateCheck::UpdateCheck(QTimer* checkTimer, QObject* parent)
    : QObject(parent), checkTimer_(checkTimer),
      newVersionForm_(std::make_unique<NewVersionQuestion>()),
      downloadProgress_(std::make_unique<UpdateDownloadProgress>()), port_(this),
      signingKey_(builtInUpdateSigningKey()) {
    port_.setHandler([this](const WindowMessage& m) {
        // Dispatches on the message number. Numbers not listed here are ignored.
        if (m.n == kAutoUpdateRequest)
            OnWMAUTOUPDATEREQUEST(m);
        else if (m.n == kAutoUpdateProgress)
            OnWMAUTOUPDATEPROGRESS(m);
        else if (m.n == kAutoUpdateRefused)
            certificateRefused(m);
        else if (m.n == kAutoUpdateUnsigned)
            signatureRefused(m);
        else if (m.n == kAutoUpdateFailed)
            updateFailed(m);
    });
    connect(newVersionForm_.get(), &NewVersionQuestion::answered, this,
            [this](const QString& text) {
                // Only the exact text "YES" counts as consent. The reply is dropped afterwards, so
                // shutdown cannot answer it a second time.
                if (openQuestion_)
                    openQuestion_->answer(text == QStringLiteral("YES"));
                openQuestion_.reset();
                newVersionForm_->hide();
            });
    // A quit through the event loop must not leave the worker behind.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UpdateCheck::shutdown);
}

UpdateCheck::~UpdateCheck() {
    shutdown();
}

void UpdateCheck::shutdown() {
    port_.shutdown();
    if (openQuestion_)
        openQuestion_->answer(false);
    openQuestion_.reset();
    newVersionForm_->hide();
    // The worker is stopped and then joined, so it has ended when shutdown returns.
    if (worker_) {
        worker_->stop();
        worker_->join();
    }
}

void UpdateCheck::check(const QString& coreVersion) {
    // Returns without starting a worker after shutdown, or while the previous worker is still
    // running.
    if (port_.isShutDown() || (worker_ && !worker_->finished()))
        return;
    std::string folder;
    try {
        folder = installDir();
    } catch (const ::platform::RegistryError& e) {
        debugTrace(std::string("autoUpdater: ") + e.what());
        return;
    }
    // A missing install folder, whether empty or unreadable, skips the check. The unreadable case
    // is traced.
    if (folder.empty())
        return;
    // The finished worker is destroyed before the new one is created.
    worker_.reset();
    worker_ = std::make_unique<UpdateWorker>(coreVersion.toStdString(), port_, folder, signingKey_);
    worker_->start();
}

void UpdateCheck::OnWMAUTOUPDATEREQUEST(const WindowMessage& message) {
    // One question per run of the launcher, whatever the answer.
    if (checkTimer_)
        checkTimer_->stop();
    const auto* offer = std::any_cast<UpdateOffer>(&message.payload);
    // A payload that is not an UpdateOffer is declined when there is a reply to answer, and
    // otherwise dropped.
    if (!offer || !message.reply) {
        if (message.reply)
            message.reply->answer(false);
        return;
    }
    // System-wide installations are always declined here, and the user is only told that a new
    // version exists.
    if (offer->systemWide) {
        message.reply->answer(false);
        showInfo(nullptr,
                 QStringLiteral("Tandrel %1 is available.\n\nThis installation is shared by "
                                "every user of the computer and is kept up to date by the "
                                "system's package manager: please update it from there.")
                     .arg(QString::fromStdString(offer->newVersionText)));
        return;
    }
    if (openQuestion_) // never two questions at once; the older one counts as "no"
        openQuestion_->answer(false);
    openQuestion_ = message.reply;
    QString installed;
    try {
        // If the installed version cannot be read it stays empty, and the question is still asked.
        installed = QString::fromStdString(::platform::readStamp(programPath(Program::Core)));
    } catch (const ::platform::RegistryError& e) {
        debugTrace(std::string("autoUpdater: ") + e.what());
    }
    newVersionForm_->ask(installed, QString::fromStdString(offer->newVersionText),
                         QString::fromStdString(offer->serverAddress));
}

void UpdateCheck::certificateRefused(const WindowMessage& message) {
    // Told once per run of the launcher, not at every tick of the timer.
    if (checkTimer_)
        checkTimer_->stop();
    downloadProgress_->hide();
    // The reason text is shown when the payload is a string. Otherwise the message carries an
    // empty reason.
    const auto* why = std::any_cast<std::string>(&message.payload);
    showError(nullptr,
              QStringLiteral("The update check was stopped and nothing was downloaded: the "
                             "update server's certificate could not be verified.\n\n%1\n\n"
                             "Someone may be posing as the update server, or the system's list "
                             "of trusted certificate authorities is out of date.")
                  .arg(QString::fromStdString(why ? *why : std::string())));
}

void UpdateCheck::signatureRefused(const WindowMessage& message) {
    if (checkTimer_)
        checkTimer_->stop();
    downloadProgress_->hide();
    // The reason is shown only if the payload holds a string. The timer stops as it does for a
    // refused certificate.
    const auto* why = std::any_cast<std::string>(&message.payload);
    showError(nullptr,
              QStringLiteral("The update was not installed and nothing was unpacked: the "
                             "update archive is not signed with the key this version of "
                             "Tandrel trusts.\n\n%1\n\nSomeone may have changed the archive or "
                             "be posing as the update server.")
                  .arg(QString::fromStdString(why ? *why : std::string())));
}

void UpdateCheck::updateFailed(const WindowMessage& message) {
    if (checkTimer_)
        checkTimer_->stop();
    downloadProgress_->hide();
    const auto* why = std::any_cast<std::string>(&message.payload);
    // Stops the timer and hides the progress window, as the other two refusals do.
    showError(nullptr, QStringLiteral("The update could not be installed.\n\n%1")
                           .arg(QString::fromStdString(why ? *why : std::string())));
}

void UpdateCheck::OnWMAUTOUPDATEPROGRESS(const WindowMessage& message) {
    // A progress message whose payload is not an UpdateProgress is ignored.
    if (const auto* p = std::any_cast<UpdateProgress>(&message.payload))
        downloadProgress_->showProgress(p->bytesReceived, p->downloadSize);
}

} // namespace tandrel::launcher
