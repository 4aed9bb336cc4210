#pragma once
// How worker threads reach the session window: numbered messages, posted (queued) or sent (the
// sender waits until the window's handler has run), and questions whose answer comes back
// through a one-shot reply. This header has no Qt in it so that the engine and its tests can
// use it without a window; QtWindowPort is the real implementation, and the tests have a
// recording one.

#include <any>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tandrel {

inline constexpr int WM_USER = 1024;

// Message numbers, as offsets from WM_USER.
enum Msg : int {
    MsgLoginCompleted = 2,
    MsgListChange = 3,
    MsgThreadListChange = 4, // the transfer pool's display changed (posted)
    MsgMainThreadQuit = 5,
    // To the search window (posted): new results (a SearchProgress of the engine's search),
    // the search has ended, the search was stopped.
    MsgSearchListUpdate = 6,
    MsgSearchCompleted = 7,
    MsgSearchCancelled = 8,
    MsgThreadChangedDir = 9,
    MsgSendErrorMessage = 10,
    MsgUpdateDeleteWindow = 11,
    MsgUpdateFTPMessages = 12,
    MsgDeleteWindowVisibility = 14,
    MsgCopyMoveWindowVisibility = 15,
    MsgCopyMoveWindowUpdate = 16,
    MsgOverWriteResumeWindow = 17,
    MsgServerHelpVisibility = 18,
    MsgServerHelpUpdate = 19,
    MsgGetPasswordBox = 20,
    MsgSinglePropertiesVisibility = 21,
    MsgMultiPropertiesVisibility = 22,
    MsgMultiPropertiesUpdate = 23,
    MsgMenusLoadedDone = 24, // the New menu's file types are read (payload NewFileTypes)
    MsgThreadTransferVisibility = 25, // wParam 1 shows the "Transferring..." window (posted)
    MsgDiskFullCheck = 26,
    // Folder synchronisation (posted): what is being compared (payload std::string); the
    // comparison is done (payload std::vector<SyncItem>); one entry done (wParam its index,
    // lParam a SyncOutcome, payload the result text); percent of the current file (wParam);
    // every entry handled (wParam how many).
    MsgSyncOnCompare = 27,
    MsgSyncOnCompareComplete = 28,
    MsgSyncOnTransfer = 29,
    MsgSyncOnTransferData = 30,
    MsgSyncOnTransferCompleted = 31,
    // Server-to-server copy: between two session windows (through their endpoints), and from
    // the master's engine to its own window (34, 38). wParam as each handler says.
    MsgFxpInitHost = 32,
    MsgFxpInitSlave = 33,
    MsgFxpWindVisibility = 34,
    MsgFxpPreparePasv = 35,
    MsgFxpPrepareComplete = 36,
    MsgFxpCompleted = 37,
    MsgFxpWindUpdate = 38,
    MsgFxpFileExists = 39,
    MsgFxpOverWriteResult = 40,
    MsgAskAutoresume = 42,
    MsgPortToPasvChange = 43,
    MsgPasvToPortChange = 44,
    // Not window messages of their own: the engine's status panels, applied on the window
    // thread (sent); an event sound to play, wParam the event number (posted).
    MsgStatusText = 1000,
    MsgPlaySound = 1001,
    // The program to open an edited file's copy with (asked; see EditProgramQuestion).
    MsgEditProgram = 1002,
    // A message of the engine for the partner session of a server-to-server copy: the window
    // passes the FxpRelay payload on through its endpoint (posted).
    MsgFxpToPartner = 1003,
    // Between session windows only: the sender's items were dropped on the receiver's window;
    // the data is the drag list (the receiver becomes the master of the copy).
    MsgFxpItemsDropped = 1004,
    // A server certificate the system does not vouch for and the user never trusted (asked;
    // see CertificateQuestion).
    MsgServerCertificate = 1005,
    // Nothing to do: the engine sends it once a command is done, so that by the time it is
    // idle the window has handled every line and message the command posted (sent).
    MsgCaughtUp = 1006,
};

// Colours of the message pane, 0xRRGGBB.
enum class PaneColor : std::uint32_t {
    Black = 0x000000,
    Blue = 0x0000FF,
    Green = 0x008000,
    Red = 0xFF0000,
    Fuchsia = 0xFF00FF,
};

// Payloads.
struct FtpMessage { // MsgUpdateFTPMessages
    std::string text;
    PaneColor color = PaneColor::Black;
};
using StatusPanels = std::array<std::string, 3>; // MsgStatusText
struct ErrorBox { // MsgSendErrorMessage (asked; answered when closed)
    std::string text;
};
struct PasswordQuestion { // MsgGetPasswordBox (asked)
    std::string user;
};
struct ModeQuestion { // MsgPasvToPortChange, MsgPortToPasvChange (asked; answered with bool Yes)
    std::string reply;
};
// MsgEditProgram: the desktop knows which program opens a file of that name; the window asks
// the user when it knows none. The answer is a std::vector<std::string>, the program's argument
// list with the local path in place; empty when the file is not to be opened.
struct EditProgramQuestion {
    std::string localPath;  // the copy (a placeholder of that name while the question is open)
    std::string remotePath; // for the user's question
};
// MsgServerCertificate: what the certificate window shows. The answer is a CertificateChoice;
// no answer counts as Cancel.
struct CertificateQuestion {
    std::string host;
    std::string subject, issuer;
    std::string validFrom, validUntil;
    std::string sha256;
    std::string problem; // why the system does not trust it
};
enum class CertificateChoice { TrustOnce, TrustAlways, Cancel };
struct PasswordAnswer {
    bool ok = false;
    std::string password;
};

// MsgOverWriteResumeWindow (asked). The answer is a std::string, one of the five words
// "Yes", "No", "Yes to All", "No to All", "Resume".
struct ToverWriteQuestion {
    std::string questionText;
    std::string existingSize, existingDate;
    std::string newSize, newDate;
    std::string fileName; // picks the type icon
    bool resumeAllowed = false;
};
// MsgAskAutoresume (asked): the answer is an AutoresumeChoice.
enum class AutoresumeChoice { Yes, No, NoDontAskAgain };
// MsgDiskFullCheck (asked): the answer is a bool, true to go on anyway.
struct DiskSpaceQuestion {
    std::int64_t freeBytes = 0;
    std::int64_t neededBytes = 0;
};
// MsgCopyMoveWindowUpdate (posted; wParam 1: only statusText counts). A copy of the engine's
// progress texts, so the window never reads them while the engine writes.
struct TtransferProgress {
    std::string captionText, actionText;
    std::string fromText, toText;
    std::string receivedText, sentText, speedText, remainingText;
    std::string statusText;
    int overallPercent = 0;
    int filePercent = 0;
};
// MsgFxpToPartner (posted).
struct FxpRelay {
    int n = 0;
    std::intptr_t wParam = 0;
    // MsgFxpCompleted with 1: what failed, for the partner's window to say too.
    std::string text;
};
// MsgFxpWindUpdate (posted): a copy of the master's progress values.
struct FxpProgress {
    int fxpTotal = 0;
    int fxpDone = 0;
    std::string fxpStatusText, fxpFromText, fxpToText, fxpFileText;
};
// MsgUpdateDeleteWindow (posted): the payload is a std::string, the item being deleted.
// MsgServerHelpUpdate (posted): the payload is a std::vector<std::string>, the lines the
// server-help window shows ("HELP", an empty line, then the server's reply).

// The one-shot channel a question's answer travels back on. The first answer wins; an answer
// can never be read before it was given, and closing the port releases every waiter.
class AnswerSlot {
public:
    void answer(std::any value) {
        {
            std::lock_guard guard(lock_);
            if (done_)
                return;
            value_ = std::move(value);
            done_ = true;
        }
        cv_.notify_all();
    }
    // Releases the waiter without an answer (the window is going away).
    void abandon() { answer(std::any{}); }
    std::any wait() {
        std::unique_lock guard(lock_);
        cv_.wait(guard, [&] { return done_; });
        return value_;
    }
    // Waits at most `limit`; true when the answer (or the abandonment) has come.
    bool waitFor(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return cv_.wait_for(guard, limit, [&] { return done_; });
    }
    bool answered() const {
        std::lock_guard guard(lock_);
        return done_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool done_ = false;
    std::any value_;
};

struct WindowMessage {
    // A constructor rather than an aggregate, so a message can name only its first fields.
    WindowMessage(int number = 0, std::intptr_t w = 0, std::intptr_t l = 0, std::any data = {},
                  std::shared_ptr<AnswerSlot> answer = nullptr)
        : n(number), wParam(w), lParam(l), payload(std::move(data)), reply(std::move(answer)) {}

    int n = 0; // offset from WM_USER
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::any payload;
    std::shared_ptr<AnswerSlot> reply; // set for questions only
};

class WindowPort {
public:
    virtual ~WindowPort() = default;
    // Queued; handled later on the window thread, in order with every other message.
    virtual void post(WindowMessage m) = 0;
    // Returns when the window's handler has run; false when the window is shutting down.
    virtual bool send(WindowMessage m) = 0;
    // Posts a question and blocks until the window answers it. An empty result means the
    // window went away without answering.
    std::any ask(WindowMessage m) {
        auto slot = std::make_shared<AnswerSlot>();
        m.reply = slot;
        post(std::move(m));
        return slot->wait();
    }
};

} // namespace tandrel
