// "SEAR": the search window's walk of the server. It is quiet, like every walk: the pane and
// the file list keep showing the session's folder while the search lists hundreds of others.
// The window's Stop writes "ABORT" into the slot; the folder being listed stops at once and
// no further folder is entered.

#include "core/engine/SessionEngine.h"
#include "core/engine/ops/Search.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {
constexpr const char* kStopWord = "ABORT";
} // namespace

void SessionEngine::setSearchCriteria(SearchCriteria criteria) {
    std::lock_guard guard(searchLock_);
    search_ = std::move(criteria);
}

void SessionEngine::searchServer(const std::string&) {
    SearchCriteria criteria;
    {
        std::lock_guard guard(searchLock_);
        criteria = search_;
    }
    if (criteria.startFolder.empty() || criteria.startFolder.front() != '/')
        criteria.startFolder = folder_.path();
    if (criteria.startFolder.back() != '/')
        criteria.startFolder += '/';
    debugTrace("searchServer: " + criteria.nameText + " in " + criteria.startFolder);
    report_.post({MsgSearchListUpdate, 1, 0, SearchProgress{criteria.startFolder, {}}, nullptr});

    const std::string start = folder_.path();
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    std::string current = criteria.startFolder;
    const auto stopped = [&] { return cancel_.requested() || cancel_.interrupted(kStopWord); };
    const SearchOutcome outcome = searchTree(
        quiet, criteria,
        [&](const std::string& folder) {
            current = folder;
            report_.post({MsgSearchListUpdate, 0, 0, SearchProgress{folder, {}}, nullptr});
            return !stopped();
        },
        [&](std::vector<SearchMatch> found) {
            if (!found.empty())
                report_.post({MsgSearchListUpdate, 0, 0, SearchProgress{current, std::move(found)},
                              nullptr});
        });
    for (const std::string& folder : outcome.skipped)
        report_.message("Not searched: " + folder, PaneColor::Red);
    report_.post({outcome.stopped || stopped() ? MsgSearchCancelled : MsgSearchCompleted,
                  0,
                  0,
                  {},
                  nullptr});
    // Back where the session was, without a word unless that fails.
    if (!quiet.fs.changeFolder(quiet, start))
        navigation().changeDir(start);
}

} // namespace tandrel
