#pragma once
// The session window's side of transfers and deletions: the progress windows, the questions
// the engine asks while it transfers (replace or resume, auto-resume, disk space), and the
// ways the user starts a transfer (Download and Upload on the toolbar, dropping local files on
// the file list).
//
// Every question the engine asks comes with a reply slot, and every way out of a question
// (a button, the close box, the window going away) answers it exactly once, so the engine is
// never left waiting.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QMimeData;
class QWidget;

namespace tandrel {

class FileListView;
class SessionControl;
class ParallelTransfersWindow;
class AutoResumeQuestion;
class TransferProgressWindow;
class DeleteProgressWindow;
class ReplaceQuestion;

// "The action requires 2.00 Gb of disk space and the drive only has 1.50 Gb left. ..."
QString diskSpaceQuestionText(const DiskSpaceQuestion& q);
// A download of the remote paths into the local folder (given a trailing "/"); `threaded`
// hands it to the transfer pool.
SessionCommand downloadCommand(const std::vector<std::string>& remotePaths, const QString& folder,
                               bool threaded = false);
// An upload of the local paths into the current remote folder.
SessionCommand uploadCommand(const QStringList& localPaths, bool threaded = false);
// The absolute remote paths of the rows selected in `list`, which shows the remote `folder`.
std::vector<std::string> selectedRemotePaths(const FileListView& list, const std::string& folder);
// The local files and folders a drag carries (file URLs only); empty when it carries none.
QStringList droppedLocalPaths(const QMimeData* data);

class TransferWindows : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<SessionControl*()> engine;
        // What the session window's caption returns to when a transfer ends.
        std::function<QString()> sessionCaption;
        std::function<bool(const SessionCommand&)> doCommand;
        // Absolute remote paths of the entries selected in the file list.
        std::function<std::vector<std::string>()> selectedRemotePaths;
        // The file dialogs; tests answer them without a modal loop.
        std::function<QString(QWidget* parent)> pickFolder;
        std::function<QStringList(QWidget* parent)> pickFiles;
    };
    // Hooks left empty get the standard file dialogs and otherwise do nothing.
    TransferWindows(QWidget* window, Hooks hooks);
    ~TransferWindows() override;

    // Handles the transfer messages; false for any other message.
    bool handle(const SessionEvent& e);
    // Answers every open question with nothing: the window is going away.
    void abandonQuestions();

    // Activation brings these to the front, each group where the session window's order
    // puts it.
    void raiseProgressWindows();
    void raiseOverwriteQuestion();

    // The toolbar's Download: the selection into a folder the user picks. `threaded` sends
    // it to the transfer pool instead.
    void download(bool threaded = false);
    // The toolbar's Upload: files the user picks into the current remote folder.
    void upload(bool threaded = false);
    // Local files dropped on `target` are uploaded into the current remote folder.
    void acceptFileDrops(QWidget* target);

    // The windows whose visibility keeps a closing session alive.
    std::vector<QWidget*> progressWindows() const;

    TransferProgressWindow* copyMoveWind() const { return copyMove_; }
    DeleteProgressWindow* deleteWind() const { return delete_; }
    ReplaceQuestion* overWriteWind() const { return overWrite_; }
    AutoResumeQuestion* autoresumeForm() const { return autoresume_; }
    ParallelTransfersWindow* threadWindow() const { return threads_; }
    QMessageBox* diskSpaceBox() const { return diskBox_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copyMoveWindowVisibility(bool show);
    void copyMoveWindowUpdate(const ev::TransferProgress& e);
    void deleteWindowVisibility(bool show);
    void overWriteResumeWindow(const Asked<ToverWriteQuestion>& q);
    void diskFullCheck(const Asked<DiskSpaceQuestion>& q);
    void restoreIfMinimized();
    void threadTransferVisibility(bool show);

    QWidget* window_;
    Hooks hooks_;
    TransferProgressWindow* copyMove_ = nullptr;
    DeleteProgressWindow* delete_ = nullptr;
    ReplaceQuestion* overWrite_ = nullptr;
    AutoResumeQuestion* autoresume_ = nullptr;
    ParallelTransfersWindow* threads_ = nullptr;
    QMessageBox* diskBox_ = nullptr;
    std::shared_ptr<AnswerSlot<bool>> diskReply_;
};

} // namespace tandrel
