#pragma once
// The session window's one handle on its engine: commands and stop words in, a snapshot of the
// session's state out. The window includes this and the command header only; the engine's
// thread, its connection and its features stay behind it.

#include "core/engine/EventValues.h"
#include "core/engine/FxpLink.h"
#include "core/engine/HiddenItems.h"
#include "core/engine/Listing.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/engine/threaded/ThreadJob.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class HostRecord;
class SessionEngine;
class TransferPool;

class SessionControl {
public:
    // Makes the engine; it starts with start().
    SessionControl(SessionPort& window, HostRecord& host);
    // A handle on an engine someone else owns (tests that also look inside it).
    explicit SessionControl(SessionEngine& engine);
    ~SessionControl();
    SessionControl(const SessionControl&) = delete;
    SessionControl& operator=(const SessionControl&) = delete;

    // `wake` runs on the engine's thread each time it becomes idle; set before start().
    void setOnIdle(std::function<void()> wake);
    void start();
    void join();

    // Places a command when the engine is idle and the slot empty; false otherwise.
    bool send(SessionCommand command);
    // Reaches the running command at once.
    void stop(StopWord word);
    // The Cancel of a progress window: the running command ends at its next look.
    void cancel();
    // The session is closing: whatever runs stops, and the engine ends.
    void quit();
    bool quitting() const;

    bool idle() const;
    bool busy() const;
    // Nothing will take a command any more (the first login failed, or the engine stopped).
    bool ended() const;
    bool connected() const;
    // True while a remote file open in a local program is watched.
    bool editing() const;
    // The command running now, for traces.
    std::string running() const;

    std::string currentPath() const;
    std::string capabilitiesText() const;
    std::string tlsDescription() const;
    std::vector<std::string> knownRemotePaths() const;
    std::shared_ptr<const Listing> listing() const;
    HiddenItems hiddenItems() const;
    void setHiddenItems(HiddenItems items);
    void setSearchCriteria(SearchCriteria criteria);
    // Null until the session's first threaded transfer (for the engine's tests: the window
    // reaches the pool only through the three calls below and its posted snapshots).
    std::shared_ptr<TransferPool> transferPool() const;
    // The "Transferring..." window's orders: cancel every file, or only the selected ones.
    void cancelPooled(std::optional<CancelSelection> only = std::nullopt);
    // The server the pool's workers log in to; empty while there is no pool.
    std::string pooledHost() const;
    // The session is closing: idle workers disconnect now, files still moving go on.
    void releasePool();
    // The partner of a server-to-server copy; the window writes what the partner said.
    FxpLink& fxp();

private:
    std::unique_ptr<SessionEngine> owned_;
    SessionEngine* engine_;
};

} // namespace tandrel
