// "FXPM" and "FXPS": a copy from one server straight to another. The master session (where
// the items came from) sends PORT and RETR to its server; the slave session (where they were
// dropped) sends PASV and STOR to its own. The two sessions agree on each file through their
// windows' messages and two shared blocks of text: the master's names the file and then holds
// the slave's PASV address; the slave's (only when the target exists) holds that file's size
// and date for the overwrite question, which the master's user answers.
//
// Every wait for the partner is bounded and ends at once when the partner's window reports it
// gone, so neither session can hang on the other.

#include "core/engine/CommandArgs.h"
#include "core/engine/EngineUtil.h"
#include "core/engine/FxpJobs.h"
#include "core/engine/SessionEngine.h"
#include "core/engine/ops/RemoteWalker.h"
#include "platform/ipc/SharedBlock.h"
#include "platform/net/SocketError.h"
#include "shared/Formatting.h"
#include "shared/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

namespace tandrel {

using platform::ipc::SharedBlock;

namespace {

// The slave lists, creates folders and asks for PASV before it answers; a slow server may take a
// while, a partner silent for longer than this is taken for hung.
constexpr int kPartnerWaitMinMs = 30000;
constexpr int kFinalReplyReadMs = 2000;

bool unsafeName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

// "h1,h2,h3,h4,p1,p2": the host part as dotted text.
std::string dottedHost(const std::string& address) {
    std::string host;
    int commas = 0;
    for (char c : address) {
        if (c == ',' && ++commas == 4)
            break;
        host += c == ',' ? '.' : c;
    }
    return host;
}

} // namespace

void SessionEngine::fxpRelay(int n, std::intptr_t wParam, std::string text) {
    report_.post({MsgFxpToPartner, 0, 0, FxpRelay{n, wParam, std::move(text)}});
}

// Waits in 10 ms steps while `value` is -1. False when the partner went away, the session is
// ending or the limit passed.
bool SessionEngine::fxpWait(const std::atomic<int>& value, int limitMs) {
    const std::int64_t until = nowMs() + limitMs;
    while (value == -1) {
        if (fxp.partnerGone || quitRequested || nowMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void SessionEngine::fxpMaster(const std::string& arg) {
    const std::int64_t self = fxp.self;
    const std::int64_t partner = fxp.partner;
    const std::string base = folder_.path();
    const int partnerWaitMs = std::max(kPartnerWaitMinMs, 2 * control_.replyTimeoutMs());
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    // Where the server is; empty once a walk has left it somewhere we did not follow.
    std::string at = base;
    auto enter = [&](const std::string& path) {
        if (path == at)
            return true;
        if (!quiet.fs.changeFolder(quiet, path))
            return false;
        at = path;
        return true;
    };
    auto stopped = [&] { return cancel_.interrupted("ABOR") || cancel_.requested(); };

    report_.post({MsgFxpWindVisibility, 1});
    FxpProgress progress;
    progress.fxpStatusText = "Initializing...";
    progress.fxpFromText = host_.get().host;
    report_.post({MsgFxpWindUpdate, 0, 0, progress});

    bool ok = true;
    std::string reason; // what failed, for the other session's window too
    auto fail = [&](std::string why = {}) {
        ok = false;
        if (reason.empty())
            reason = std::move(why);
    };
    std::unique_ptr<SharedBlock> block;
    try {
        // Folders are replaced by the files below them. A folder's listing is read once; the
        // walk below a folder skips what it has seen already (a link the server lists as a
        // folder) and what it cannot enter, and says so.
        std::map<std::string, std::shared_ptr<const Listing>> listings;
        auto listingOf = [&](const std::string& folder) -> std::shared_ptr<const Listing> {
            auto it = listings.find(folder);
            if (it != listings.end())
                return it->second;
            std::shared_ptr<const Listing> l;
            if (enter(folder))
                l = quiet.fs.list(quiet).listing;
            listings[folder] = l;
            return l;
        };
        std::vector<FxpJob> jobs;
        // One walker for all the selected folders: its bound holds for the whole selection.
        RemoteWalker walker(quiet);
        for (FxpJob& item : fxpJobsFor(splitCommandItems(arg).items, base)) {
            if (stopped())
                break;
            if (unsafeName(item.name)) {
                report_.message("Skipping unsafe name: " + item.name, PaneColor::Red);
                continue;
            }
            const auto listing = listingOf(item.from);
            const int row = listing ? listing->getDirListID(item.name) : -1;
            if (row < 0 || !listing->isFolder(row)) {
                if (row >= 0) {
                    item.size = listing->row(row).size;
                    item.date = listingDateText(listing->row(row).time);
                }
                jobs.push_back(std::move(item));
                continue;
            }
            const std::string root = item.from + item.name + "/";
            const WalkResult walked =
                walker.walk(root, [&](const std::string&) { return !stopped(); });
            at.clear();
            for (const std::string& skipped : walked.skipped)
                report_.message("Not copied: " + skipped, PaneColor::Red);
            for (const WalkedFolder& folder : walked.folders) {
                const std::string to = item.to + item.name + "/" + folder.path.substr(root.size());
                for (const ListingRow& r : folder.listing->rows()) {
                    if (r.isFolder() || unsafeName(r.name))
                        continue;
                    jobs.push_back({r.name, folder.path, to, r.size, listingDateText(r.time)});
                }
            }
        }
        const HiddenItems hidden = hiddenItems();
        std::erase_if(jobs, [&](const FxpJob& job) {
            if (!hidden.bannedFile(job.name, job.from))
                return false;
            report_.message("Skipping hidden file: " + job.name, PaneColor::Black);
            return true;
        });
        if (stopped()) {
            debugTrace("ABOR detected in FXPM_init section.");
            throw std::runtime_error("stopped");
        }
        progress.fxpTotal = static_cast<int>(jobs.size());
        report_.post({MsgFxpWindUpdate, 0, 0, progress});

        int toAll = 0; // 1 "Yes to All", 2 "No to All"
        for (std::size_t k = 0; k < jobs.size() && ok; ++k) {
            const FxpJob& job = jobs[k];
            progress.fxpDone = static_cast<int>(k);
            auto made = SharedBlock::create(self);
            if (!made) {
                report_.message("Cannot create the shared memory of the transfer.", PaneColor::Red);
                fail();
                break;
            }
            block = std::make_unique<SharedBlock>(std::move(*made));
            report_.message("Requesting setup from Slave...", PaneColor::Black);
            progress.fxpStatusText = "Setting up...";
            report_.post({MsgFxpWindUpdate, 0, 0, progress});
            const std::string written = job.to + job.name;
            block->write(written);
            if (!enter(job.from)) {
                report_.message("Cannot enter folder " + job.from, PaneColor::Red);
                fail("The source server could not enter " + job.from + ".");
                break;
            }
            fxp.state = -1;
            fxpRelay(MsgFxpPreparePasv, static_cast<std::intptr_t>(self));
            if (!fxpWait(fxp.state, partnerWaitMs)) {
                report_.message("The other session did not answer.", PaneColor::Red);
                fail();
                break;
            }
            std::int64_t offset = 0;
            bool skip = false;
            if (fxp.state == 1) {
                int reply = 1;
                std::string existing;
                if (auto theirs = SharedBlock::open(partner))
                    existing = theirs->read();
                const auto bar = existing.find('|');
                const std::int64_t targetSize =
                    std::strtoll(existing.substr(0, bar).c_str(), nullptr, 10);
                if (toAll == 2) {
                    reply = 3;
                } else if (toAll != 1) {
                    ToverWriteQuestion q;
                    q.questionText =
                        "This folder already contains a file named '" + job.name + "'.";
                    q.existingSize = formatSize(targetSize);
                    q.existingDate = bar == std::string::npos ? "" : existing.substr(bar + 1);
                    q.newSize = formatSize(job.size);
                    q.newDate = job.date;
                    q.fileName = job.name;
                    q.resumeAllowed = job.size > targetSize;
                    report_.post({MsgPlaySound, 5});
                    const std::any answer = report_.ask({MsgOverWriteResumeWindow, 0, 0, q});
                    const auto* word = std::any_cast<std::string>(&answer);
                    // Nobody answered: nothing is overwritten unasked.
                    const std::string w = word ? *word : "No";
                    if (w == "Yes to All")
                        toAll = 1;
                    if (w == "No to All")
                        toAll = 2;
                    reply = (w == "Yes" || w == "Yes to All")    ? 1
                            : (w == "Resume" && q.resumeAllowed) ? 2
                                                                 : 3;
                }
                if (reply == 2)
                    offset = targetSize;
                skip = reply == 3;
                fxp.state = -1;
                fxpRelay(MsgFxpOverWriteResult, reply);
                // Skipped too: the slave's answer to a skip must not be taken for its readiness
                // with the next file.
                if (!fxpWait(fxp.state, partnerWaitMs)) {
                    report_.message("The other session did not answer.", PaneColor::Red);
                    fail();
                    break;
                }
            }
            if (!skip) {
                report_.message("Setup completed, starting transfer.", PaneColor::Black);
                const std::string text = block->read();
                const auto address = fxpAddressFromBlock(text, written);
                if (!address) {
                    debugTrace("FXPM: no PASV address from the slave: " + text);
                    report_.message("The target server gave no address to send to.",
                                    PaneColor::Red);
                    report_.message("Transfer aborted.", PaneColor::Red);
                    fail("The target server gave no address to send to.");
                    break;
                }
                progress.fxpToText = dottedHost(*address);
                const Reply port = ftp_.exchange("PORT " + *address);
                if (!port.is(200)) {
                    debugTrace("Port command unsuccessful.");
                    const std::string said = port.empty() ? std::string("no reply") : port.first();
                    report_.message("The source server refused to send data to the other "
                                    "server's address (" +
                                        said +
                                        "). It must allow data connections to foreign "
                                        "addresses for a server to server transfer.",
                                    PaneColor::Red);
                    report_.message("Transfer aborted.", PaneColor::Red);
                    fail("The source server refused to send " + job.name +
                         " to this server's address (" + said + ").");
                    break;
                }
                if (offset != 0)
                    ftp_.exchange("REST " + std::to_string(offset));
                report_.message("RETR " + job.name, PaneColor::Blue);
                if (!control_.sendOnly("RETR " + job.name)) {
                    fail();
                    break;
                }
                report_.message("Transfer in progress...", PaneColor::Black);
                progress.fxpStatusText = "Transferring...";
                progress.fxpFileText = job.name;
                report_.post({MsgFxpWindUpdate, 0, 0, progress});
                Reply final;
                for (;;) {
                    Reply r = control_.readReply(kFinalReplyReadMs);
                    if (!r.empty())
                        report_.reply(r);
                    if (r.code >= 200) {
                        final = r;
                        break;
                    }
                    if (r.code != 0)
                        continue; // 1xx: the transfer goes on
                    if (stopped() || fxp.partnerGone || quitRequested) {
                        debugTrace("ABOR detected in FXPM_transfer section.");
                        ftp_.exchange("ABOR");
                        // A server answers ABOR of a running transfer with two replies.
                        Reply more = control_.readReply(500);
                        if (!more.empty())
                            report_.reply(more);
                        report_.message("Transfer aborted.", PaneColor::Red);
                        break;
                    }
                }
                if (stopped()) {
                    fail("The copy was cancelled.");
                    break;
                }
                if (!final.is(226)) {
                    fail(final.empty() ? std::string()
                                       : "The source server did not send " + job.name + " (" +
                                             final.first() + ").");
                    break;
                }
                report_.message("Transfer complete!", PaneColor::Black);
            }
            block.reset();
        }
    } catch (const platform::net::SocketError&) {
        block.reset();
        report_.post({MsgFxpWindVisibility, 0});
        report_.post({MsgFxpCompleted, 1});
        fxpRelay(MsgFxpCompleted, 1, "The connection to the source server was lost.");
        throw;
    } catch (const std::runtime_error&) {
        fail("The copy was cancelled.");
    }
    block.reset();
    report_.post({MsgFxpWindVisibility, 0});
    report_.post({MsgFxpCompleted, ok ? 0 : 1});
    fxpRelay(MsgFxpCompleted, ok ? 0 : 1, reason);
    if (ok) {
        navigation().changeDir(base);
        report_.post({MsgPlaySound, 4});
        debugTrace("FXPM completed successfully.");
    } else if (at != base) {
        // The window still shows the base folder: the server goes back there too.
        quiet.fs.changeFolder(quiet, base);
    }
}

} // namespace tandrel
