/*
 * Holds the transfer dialogs of one session window (copy and move progress, delete progress, the
 * replace and auto-resume questions, a disk-space box and the parallel-transfers window) and
 * routes session events to them in handle. It reaches the engine only through Hooks lambdas
 * supplied by its owner, checking each for emptiness before use, while the pickers fall back to
 * the standard Qt dialogs. Questions carry reply objects, which are held until answered or
 * abandoned. Downloads, uploads and file drops are turned into session commands by the free
 * helpers here and handed to hooks_.doCommand.
 */
#include "core/window/TransferWindows.h"

#include "core/dialogs/AutoResumeQuestion.h"
#include "core/dialogs/DeleteProgressWindow.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/dialogs/TransferProgressWindow.h"
#include "core/dialogs/TransferTexts.h"
#include "core/engine/SessionControl.h"
#include "core/threaded/ParallelTransfersWindow.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "shared/Formatting.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace tandrel {

namespace {

// File names are bytes on this system; the engine gets them as the disk spells them.
std::string localName(const QString& path) {
    // encodeName turns the path into bytes using the local 8-bit file name encoding.
    return QFile::encodeName(path).toStdString();
}

QString standardFolderPicker(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, "Download to");
}

QStringList standardFilesPicker(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, "Upload");
}

void showAndFocus(QWidget* w) {
    // Shows, raises and focuses, so the window comes to the front even if it was already open.
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

QString diskSpaceQuestionText(const DiskSpaceQuestion& q) {
    return QString::fromStdString("The action requires " + formatSize(q.neededBytes) +
                                  " of disk space and the drive only has " +
                                  formatSize(q.freeBytes) +
                                  " left. Would you like to continue anyway?");
}

SessionCommand downloadCommand(const std::vector<std::string>& remotePaths, const QString& folder,
                               bool threaded) {
    std::string target = localName(folder);
    // A missing slash is added, e.g. "/home/a/dl" becomes "/home/a/dl/", and an empty folder
    // becomes "/".
    if (target.empty() || target.back() != '/')
        target += '/';
    if (threaded)
        return cmd::DownloadThreaded{remotePaths, std::move(target)};
    return cmd::Download{remotePaths, std::move(target)};
}

SessionCommand uploadCommand(const QStringList& localPaths, bool threaded) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(localPaths.size()));
    for (const QString& p : localPaths)
        items.push_back(localName(p));
    if (threaded)
        return cmd::UploadThreaded{std::move(items)};
    return cmd::Upload{std::move(items)};
}

std::vector<std::string> selectedRemotePaths(const FileListView& list, const std::string& folder) {
    // A missing slash is added before each name, e.g. folder "/pub" and row "a.txt" give
    // "/pub/a.txt", while "/" gives "/a.txt".
    const std::string stem = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    std::vector<std::string> paths;
    for (int row : list.selectedRows())
        paths.push_back(stem + list.model()->rowAt(row).name);
    return paths;
}

QStringList droppedLocalPaths(const QMimeData* data) {
    QStringList paths;
    // Null data or data without URLs gives an empty list, which callers read as "not for us".
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

TransferWindows::TransferWindows(QWidget* window, Hooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks)) {
    if (!hooks_.pickFolder)
        hooks_.pickFolder = standardFolderPicker;
    if (!hooks_.pickFiles)
        hooks_.pickFiles = standardFilesPicker;

    // Created once, hidden, and only shown and hidden from here on.
    copyMove_ = new TransferProgressWindow(window);
    delete_ = new DeleteProgressWindow(window);
    overWrite_ = new ReplaceQuestion(window);
    autoresume_ = new AutoResumeQuestion(window);
    // Each pool hook asks for the engine at call time; with no engine the host is empty and
    // cancelling does nothing.
    ParallelTransfersWindow::Hooks threadHooks;
    threadHooks.host = [this] {
        SessionControl* e = hooks_.engine ? hooks_.engine() : nullptr;
        return e ? e->pooledHost() : std::string();
    };
    threadHooks.cancelAll = [this] {
        if (SessionControl* e = hooks_.engine ? hooks_.engine() : nullptr)
            e->cancelPooled();
    };
    threadHooks.cancelSelected = [this](CancelSelection selection) {
        if (SessionControl* e = hooks_.engine ? hooks_.engine() : nullptr)
            e->cancelPooled(std::move(selection));
    };
    threads_ = new ParallelTransfersWindow(window, std::move(threadHooks));

    // Cancelling never calls into the engine: it leaves a flag or a word that the engine polls.
    connect(copyMove_, &TransferProgressWindow::cancelRequested, this, [this] {
        // Cancelling copy or move and cancelling a delete use different engine calls: cancel, and
        // a stop word.
        if (SessionControl* e = hooks_.engine ? hooks_.engine() : nullptr)
            e->cancel();
    });
    connect(delete_, &DeleteProgressWindow::cancelRequested, this, [this] {
        if (SessionControl* e = hooks_.engine ? hooks_.engine() : nullptr)
            e->stop(StopWord::CancelDelete);
    });

    // An error box that asks: the download will fail unless the user makes room.
    diskBox_ = new QMessageBox(QMessageBox::Critical, "Error", QString(),
                               QMessageBox::Yes | QMessageBox::No, window);
    // Yes is the default and Escape means No, so dismissing the box declines.
    diskBox_->setObjectName("diskFullBox");
    diskBox_->setDefaultButton(QMessageBox::Yes);
    diskBox_->setEscapeButton(QMessageBox::No);
    connect(diskBox_, &QDialog::finished, this, [this] {
        // The reply is moved out before it is answered, so it is answered only once and later
        // closes find nothing.
        const bool yes = diskBox_->clickedButton() == diskBox_->button(QMessageBox::Yes);
        if (auto reply = std::move(diskReply_))
            reply->answer(yes);
    });
}

TransferWindows::~TransferWindows() {
    // Any open questions are abandoned first, so the engine is not left waiting on dialogs being
    // destroyed.
    abandonQuestions();
}

void TransferWindows::abandonQuestions() {
    if (auto reply = std::move(diskReply_))
        reply->abandon();
    // Abandoning the disk reply comes before hiding, so the finished signal cannot answer it a
    // second time.
    diskBox_->hide();
    overWrite_->abandonQuestion();
    autoresume_->abandonQuestion();
}

bool TransferWindows::handle(const SessionEvent& e) {
    bool taken = true;
    // The generic last case catches every other event and reports it as not taken, so the caller
    // can abandon its reply.
    std::visit(Overloaded{
                   [&](const ev::TransferWindow& w) { copyMoveWindowVisibility(w.shown); },
                   [&](const ev::TransferProgress& p) { copyMoveWindowUpdate(p); },
                   [&](const ev::DeleteWindow& w) { deleteWindowVisibility(w.shown); },
                   [&](const ev::Deleting& d) { delete_->setItem(d.name); },
                   [&](const Asked<ToverWriteQuestion>& q) { overWriteResumeWindow(q); },
                   [&](const Asked<AutoresumeQuestion>& q) { autoresume_->ask(q.reply); },
                   [&](const Asked<DiskSpaceQuestion>& q) { diskFullCheck(q); },
                   [&](const ev::PoolChanged& c) { threads_->showSnapshot(c.shown); },
                   [&](const ev::PoolWindow& w) { threadTransferVisibility(w.shown); },
                   [&](const auto&) { taken = false; },
               },
               e);
    return taken;
}

void TransferWindows::restoreIfMinimized() {
    // A hidden session window (it is closing) must stay hidden.
    if (window_->isVisible() && window_->isMinimized())
        window_->showNormal();
}

void TransferWindows::copyMoveWindowVisibility(bool show) {
    // A new transfer shows its estimating state before it is brought to the front.
    if (show) {
        copyMove_->showEstimating();
        showAndFocus(copyMove_);
        return;
    }
    restoreIfMinimized();
    copyMove_->hide();
    if (hooks_.sessionCaption)
        window_->setWindowTitle(hooks_.sessionCaption());
}

void TransferWindows::copyMoveWindowUpdate(const ev::TransferProgress& e) {
    const TtransferProgress p = transferTexts(e.facts);
    const bool statusOnly = e.statusOnly;
    copyMove_->applyProgress(p, statusOnly);
    // The percentage in the session window's caption shows in the task bar, where the
    // progress window may be hidden behind others.
    if (!statusOnly && window_->windowTitle() != QString::fromStdString(p.captionText))
        window_->setWindowTitle(QString::fromStdString(p.captionText));
}

// Shown with every refresh while the pool works (a user may have closed it to look at
// something else); hidden once, when the last worker has let go.
void TransferWindows::threadTransferVisibility(bool show) {
    if (!show) {
        threads_->hide();
        return;
    }
    if (!threads_->isVisible())
        threads_->show();
}

void TransferWindows::deleteWindowVisibility(bool show) {
    restoreIfMinimized();
    if (show)
        showAndFocus(delete_);
    else
        delete_->hide();
}

void TransferWindows::overWriteResumeWindow(const Asked<ToverWriteQuestion>& q) {
    // The engine has already drawn attention to the question (its sound comes first).
    overWrite_->ask(q.question, q.reply);
}

void TransferWindows::diskFullCheck(const Asked<DiskSpaceQuestion>& q) {
    // A new question abandons any earlier unanswered one, so at most one reply is held.
    if (auto old = std::move(diskReply_))
        old->abandon();
    diskReply_ = q.reply;
    diskBox_->setText(diskSpaceQuestionText(q.question));
    // open() does not block; the answer is given in the finished handler.
    diskBox_->open();
}

std::vector<QWidget*> TransferWindows::progressWindows() const {
    // The session window registers these three as close blockers.
    return {copyMove_, delete_, threads_};
}

void TransferWindows::raiseProgressWindows() {
    for (QWidget* w : progressWindows())
        if (w->isVisible())
            w->raise();
}

void TransferWindows::raiseOverwriteQuestion() {
    if (overWrite_->isVisible()) {
        overWrite_->raise();
        overWrite_->activateWindow();
    }
}

void TransferWindows::download(bool threaded) {
    const std::vector<std::string> paths =
        hooks_.selectedRemotePaths ? hooks_.selectedRemotePaths() : std::vector<std::string>();
    // With nothing selected, or when the folder picker is cancelled, nothing is sent.
    if (paths.empty())
        return;
    const QString folder = hooks_.pickFolder(window_);
    if (folder.isEmpty() || !hooks_.doCommand)
        return;
    hooks_.doCommand(downloadCommand(paths, folder, threaded));
}

void TransferWindows::upload(bool threaded) {
    const QStringList files = hooks_.pickFiles(window_);
    // A cancelled picker returns an empty list and nothing is sent.
    if (files.isEmpty() || !hooks_.doCommand)
        return;
    hooks_.doCommand(uploadCommand(files, threaded));
}

void TransferWindows::acceptFileDrops(QWidget* target) {
    target->setAcceptDrops(true);
    // The filter below then handles the target's drag and drop events.
    target->installEventFilter(this);
}

bool TransferWindows::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag-enter event is also a drag-move event, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Drags without local files go on to the default handling.
        if (droppedLocalPaths(e->mimeData()).isEmpty())
            return QObject::eventFilter(watched, event);
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedLocalPaths(e->mimeData());
        if (paths.isEmpty())
            return QObject::eventFilter(watched, event);
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The file manager waits for the drop to finish: the upload starts after it has.
        QTimer::singleShot(0, this, [this, paths] {
            if (hooks_.doCommand)
                hooks_.doCommand(uploadCommand(paths));
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace tandrel
