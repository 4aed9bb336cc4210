#pragma once
// The window side of the update check: each tick of the launcher's update timer starts one
// UpdateWorker; its question and progress messages arrive here on the window thread and are
// shown with NewVersionQuestion and UpdateDownloadProgress. Going away (or quitting) stops the
// worker and answers an open question "no".

#include "qtplatform/messages/QtWindowPort.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

class QTimer;

namespace tandrel::launcher {

class UpdateWorker;
class UpdateDownloadProgress;
class NewVersionQuestion;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // `checkTimer` is the launcher's update timer, stopped once a question has been asked.
    explicit UpdateCheck(QTimer* checkTimer = nullptr, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // One tick: starts a worker unless one is still busy.
    void check(const QString& coreVersion);
    void OnWMAUTOUPDATEREQUEST(const WindowMessage& message);
    void OnWMAUTOUPDATEPROGRESS(const WindowMessage& message);
    // The worker refused the update server's certificate: the user is told why.
    void certificateRefused(const WindowMessage& message);
    // The worker refused the archive for its signature: the user is told why.
    void signatureRefused(const WindowMessage& message);
    // The key whose signature archives must carry; the one built into the launcher unless a
    // test gives its own.
    void setSigningKey(std::string publicKeyPem) { signingKey_ = std::move(publicKeyPem); }
    // The update the user accepted failed (download, unpack or start): the user is told why.
    void updateFailed(const WindowMessage& message);
    // Stops the worker, answering an open question "no"; waits for it (about a second at most).
    void shutdown();

    NewVersionQuestion* newVersionForm() const { return newVersionForm_.get(); }
    UpdateDownloadProgress* downloadProgress() const { return downloadProgress_.get(); }
    UpdateWorker* worker() const { return worker_.get(); }

private:
    QPointer<QTimer> checkTimer_;
    std::unique_ptr<NewVersionQuestion> newVersionForm_;
    std::unique_ptr<UpdateDownloadProgress> downloadProgress_;
    QtWindowPort port_;
    std::shared_ptr<AnswerSlot<std::any>> openQuestion_;
    std::unique_ptr<UpdateWorker> worker_;
    std::string signingKey_;
};

} // namespace tandrel::launcher
