#pragma once
// What the engine (and the parts working for it) tells its session window, one struct per
// event, all in one std::variant. Posted events are handled later on the window's thread, in
// order; the few that are sent (a status change, every kLinesAhead-th pane line, CaughtUp) have
// been handled when send returns. Questions are in SessionQuestions.h.
//
// To add an event: a struct here, its name in SessionEvent, a case in the window's dispatch
// (SessionWindow::onEvent or the part that owns it); the recording port of the tests keeps
// every event whatever its type.

#include "core/engine/EventValues.h"
#include "core/engine/Listing.h"
#include "core/engine/SessionQuestions.h"
#include "core/engine/threaded/ThreadJob.h"
#include "shared/EventPort.h"
#include "shared/NewFileTemplates.h"
#include "shared/SyncItems.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tandrel {

// Colours of the message pane, 0xRRGGBB.
enum class PaneColor : std::uint32_t {
    Black = 0x000000,
    Blue = 0x0000FF,
    Green = 0x008000,
    Red = 0xFF0000,
    Fuchsia = 0xFF00FF,
};

using StatusPanels = std::array<std::string, 3>;

// The words two session windows exchange during a server-to-server copy, through their
// endpoints; the numbers are what travels between the processes.
enum FxpWord : int {
    FxpInitHost = 32,
    FxpInitSlave = 33,
    FxpPreparePasv = 35,
    FxpPrepareComplete = 36,
    FxpCompleted = 37,
    FxpFileExists = 39,
    FxpOverWriteResult = 40,
    // The sender's items were dropped on the receiver's window; the data is the drag list
    // (the receiver becomes the master of the copy).
    FxpItemsDropped = 1004,
};

// What the copy/move window shows, as the engine measured it; the window makes the texts.
struct TransferFacts {
    // The line under the bars: nothing, the folder whose size is being estimated, or the time
    // left.
    enum class Status { None, Estimating, TimeLeft };

    bool upload = false;
    // No block of this command has arrived yet.
    bool started = false;
    // The whole paths of the current file: local and remote in the order of the copy.
    std::string from, to;
    std::int64_t totalBytes = 0;
    // Bytes done of the whole command, counting a resumed file's offset.
    std::int64_t doneBytes = 0;
    int filesLeft = 0;
    // Kept while the speed stays within a few percent, so the text does not flicker.
    std::optional<double> bytesPerSecond;
    int overallPercent = 0;
    int filePercent = 0;
    Status status = Status::None;
    std::string estimatingFolder;
    std::int64_t secondsLeft = 0;
};

// A copy of the master's progress values; the window words the stage.
struct FxpProgress {
    enum class Stage { None, Initializing, SettingUp, Transferring };

    int fxpTotal = 0;
    int fxpDone = 0;
    Stage stage = Stage::None;
    std::string fxpFromText, fxpToText, fxpFileText;
};

namespace ev {

// One line of the FTP conversation.
struct PaneLine {
    std::string text;
    PaneColor color = PaneColor::Black;
};
// The three status panels as they are now (sent).
struct Status {
    StatusPanels panels;
};
// Nothing to do: the engine sends it once a command is done, so that by the time it is idle
// the window has handled every line and event the command posted.
struct CaughtUp {};
struct PlaySound {
    int sound = 0; // the event number
};
struct LoginCompleted {};
// The engine has ended: the session's process ends with it.
struct EngineEnded {};
// The current folder changed (the address box and the tree follow).
struct FolderChanged {};
struct ListChanged {
    std::shared_ptr<const Listing> listing;
    bool statusOnly = false; // only the status line below the list is redrawn
};

// The transfer pool's display copy, at most once a second while a batch runs.
struct PoolChanged {
    ThreadSnapshot shown;
};
// The "Transferring..." window.
struct PoolWindow {
    bool shown = false;
};

struct SearchFound {
    SearchProgress progress;
    bool restart = false; // a new search: earlier results are gone
};
struct SearchEnded {
    bool cancelled = false;
};

struct DeleteWindow {
    bool shown = false;
};
// The item being deleted.
struct Deleting {
    std::string name;
};

// The copy/move progress window.
struct TransferWindow {
    bool shown = false;
};
// With `statusOnly` only the status text counts.
struct TransferProgress {
    TransferFacts facts;
    bool statusOnly = false;
};

struct ServerHelpWindow {
    bool shown = false;
};
// What the server-help window shows: "HELP", an empty line, then the server's reply.
struct ServerHelp {
    std::vector<std::string> lines;
};

// The properties windows are closed unanswered (the session lost its connection).
struct PropertiesClosed {};
// The running totals of a folder tally while its properties window is open.
struct PropertiesTally {
    PropertiesProgress progress;
};

// Folder synchronisation: what is being compared; the comparison is done; one entry is done;
// percent of the current file; every entry handled.
struct SyncComparing {
    std::string text;
};
struct SyncCompared {
    std::vector<SyncItem> items;
};
struct SyncEntryDone {
    int index = 0;
    SyncOutcome outcome = SyncFailed;
    std::string text;
};
struct SyncFilePercent {
    int percent = 0;
};
struct SyncDone {
    int handled = 0;
};

// Server to server, from the master's engine to its own window.
struct FxpWindow {
    bool shown = false;
};
struct FxpUpdate {
    FxpProgress progress;
};
struct FxpDone {
    bool failed = false;
};
// For the partner session's window: the window passes it on through its endpoint.
struct ToPartner {
    FxpWord word = FxpInitHost;
    std::int64_t value = 0;
    std::string text; // FxpCompleted with 1: what failed, for the partner's window to say too
};

// The New menu's file types are read (the window's own loader posts it).
struct NewFileTypesLoaded {
    std::vector<NewFileType> types;
};

} // namespace ev

using SessionEvent =
    std::variant<ev::PaneLine, ev::Status, ev::CaughtUp, ev::PlaySound, ev::LoginCompleted,
                 ev::EngineEnded, ev::FolderChanged, ev::ListChanged, ev::PoolChanged,
                 ev::PoolWindow, ev::SearchFound, ev::SearchEnded, ev::DeleteWindow, ev::Deleting,
                 ev::TransferWindow, ev::TransferProgress, ev::ServerHelpWindow, ev::ServerHelp,
                 ev::PropertiesClosed, ev::PropertiesTally, ev::SyncComparing, ev::SyncCompared,
                 ev::SyncEntryDone, ev::SyncFilePercent, ev::SyncDone, ev::FxpWindow, ev::FxpUpdate,
                 ev::FxpDone, ev::ToPartner, ev::NewFileTypesLoaded, Asked<ErrorBox>,
                 Asked<PasswordQuestion>, Asked<ModeQuestion>, Asked<EditProgramQuestion>,
                 Asked<CertificateQuestion>, Asked<ToverWriteQuestion>, Asked<AutoresumeQuestion>,
                 Asked<DiskSpaceQuestion>, Asked<PropertiesQuestion>,
                 Asked<HostKeyQuestion>, Asked<PassphraseQuestion>>;

using SessionPort = EventPort<SessionEvent>;

// The slot a question waits on; null for every other event.
std::shared_ptr<ReplySlot> replySlotOf(const SessionEvent& e);

// Lambdas for std::visit, one per event type.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace tandrel
