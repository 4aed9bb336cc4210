// The search window's walk of the server. It is quiet, like every walk: the pane and the file
// list keep showing the session's folder while the search lists hundreds of others. The
// window's Stop reaches the running walk; the folder being listed stops at once and no further
// folder is entered.

#include "core/engine/features/RemoteSearch.h"

#include "core/engine/SessionCommand.h"
#include "core/engine/ops/Search.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {
const char* const kStopWord = stopWordText(StopWord::Abort);
} // namespace

RemoteSearch::RemoteSearch(SessionParts& parts) : s_(parts) {}

void RemoteSearch::setCriteria(SearchCriteria criteria) {
    std::lock_guard guard(lock_);
    criteria_ = std::move(criteria);
}

void RemoteSearch::run() {
    SearchCriteria criteria;
    {
        std::lock_guard guard(lock_);
        criteria = criteria_;
    }
    if (criteria.startFolder.empty() || criteria.startFolder.front() != '/')
        criteria.startFolder = s_.folder.path();
    if (criteria.startFolder.back() != '/')
        criteria.startFolder += '/';
    debugTrace("searchServer: " + criteria.nameText + " in " + criteria.startFolder);
    s_.report.post(ev::SearchFound{SearchProgress{criteria.startFolder, {}}, true});

    const std::string start = s_.folder.path();
    SilentReporter silent;
    OpContext quiet = s_.ctx.with(silent);
    std::string current = criteria.startFolder;
    const auto stopped = [&] { return s_.cancel.requested() || s_.cancel.interrupted(kStopWord); };
    const SearchOutcome outcome = searchTree(
        quiet, criteria,
        [&](const std::string& folder) {
            current = folder;
            s_.report.post(ev::SearchFound{SearchProgress{folder, {}}});
            return !stopped();
        },
        [&](std::vector<SearchMatch> found) {
            if (!found.empty())
                s_.report.post(ev::SearchFound{SearchProgress{current, std::move(found)}});
        });
    for (const std::string& folder : outcome.skipped)
        s_.report.message("Not searched: " + folder, PaneColor::Red);
    s_.report.post(ev::SearchEnded{outcome.stopped || stopped()});
    // Back where the session was, without a word unless that fails.
    if (!quiet.fs.changeFolder(quiet, start))
        s_.navigation().changeDir(start);
}

} // namespace tandrel
