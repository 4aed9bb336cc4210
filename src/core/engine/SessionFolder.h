#pragma once
// The session's place on the server: its current folder, the deepest folders known for the
// host (the window's folder tree), and the listing last published to the window. The engine
// thread writes it; the window reads it at any time.

#include "core/engine/Listing.h"
#include "shared/HostInfo.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tandrel {

class Reporter;

class SessionFolder {
public:
    std::string path() const;
    void setPath(std::string path);

    // The listing the window was last given (an empty one before the first).
    std::shared_ptr<const Listing> published() const;
    // Hands the window a listing as an immutable snapshot, so it never reads one that is
    // still being written.
    void publish(std::shared_ptr<const Listing> listing, Reporter& report);
    // Forgets the published listing without telling the window (a new listing is on its way).
    void forget();

    void loadKnown(const std::string& host);
    // Records a visited folder (and its key, once per session); the window is told when
    // `announce` is set.
    void remember(const std::string& path, Reporter& report, bool announce);
    std::vector<std::string> known() const;
    // A folder renamed or deleted on the server leaves the known folders.
    void forgetKnown(const std::string& folder);

private:
    mutable std::mutex lock_;
    std::string path_;
    std::shared_ptr<const Listing> listing_;
    std::unique_ptr<KnownPaths> known_;
};

} // namespace tandrel
