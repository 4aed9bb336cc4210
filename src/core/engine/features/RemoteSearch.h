#pragma once
// The search window's walk of the server, with the criteria the window copied from its
// controls before it asked for the walk.

#include "core/engine/features/SessionParts.h"
#include "core/engine/ops/Search.h"

#include <mutex>

namespace tandrel {

class RemoteSearch {
public:
    explicit RemoteSearch(SessionParts& parts);
    // From the window's thread, before the search command is placed: the walk never reads a
    // control on the engine's thread.
    void setCriteria(SearchCriteria criteria);
    void run();

private:
    SessionParts& s_;
    std::mutex lock_;
    SearchCriteria criteria_;
};

} // namespace tandrel
