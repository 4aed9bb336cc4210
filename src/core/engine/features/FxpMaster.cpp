// "FXPM" and "FXPS": a copy from one server straight to another. The master session (where
// the items came from) sends PORT and RETR to its server; the slave session (where they were
// dropped) sends PASV and STOR to its own. The two sessions agree on each file through their
// windows' messages and two shared blocks of text: the master's names the file and then holds
// the slave's PASV address; the slave's (only when the target exists) holds that file's size
// and date for the overwrite question, which the master's user answers.
//
// Every wait for the partner is bounded and ends at once when the partner's window reports it
// gone, so neither session can hang on the other.

#include "core/engine/features/FxpMaster.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/FxpJobs.h"
#include "core/engine/features/FxpPartner.h"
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

FxpMaster::FxpMaster(SessionParts& parts, FxpLink& link) : s_(parts), link_(link) {}

void FxpMaster::run(const cmd::FxpMaster& c) {
    const std::int64_t self = link_.self;
    const std::int64_t partner = link_.partner;
    const std::string base = s_.folder.path();
    const int partnerWaitMs = std::max(kPartnerWaitMinMs, 2 * s_.control.replyTimeoutMs());
    SilentReporter silent;
    OpContext quiet = s_.ctx.with(silent);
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
    auto stopped = [&] { return s_.cancel.interrupted("ABOR") || s_.cancel.requested(); };

    s_.report.post(ev::FxpWindow{true});
    FxpProgress progress;
    progress.stage = FxpProgress::Stage::Initializing;
    progress.fxpFromText = s_.host.get().host;
    s_.report.post(ev::FxpUpdate{progress});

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
        for (FxpJob& item : fxpJobsFor(c.items, base)) {
            if (stopped())
                break;
            if (unsafeName(item.name)) {
                s_.report.message("Skipping unsafe name: " + item.name, PaneColor::Red);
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
                s_.report.message("Not copied: " + skipped, PaneColor::Red);
            for (const WalkedFolder& folder : walked.folders) {
                const std::string to = item.to + item.name + "/" + folder.path.substr(root.size());
                for (const ListingRow& r : folder.listing->rows()) {
                    if (r.isFolder() || unsafeName(r.name))
                        continue;
                    jobs.push_back({r.name, folder.path, to, r.size, listingDateText(r.time)});
                }
            }
        }
        const HiddenItems hidden = s_.hiddenItems();
        std::erase_if(jobs, [&](const FxpJob& job) {
            if (!hidden.bannedFile(job.name, job.from))
                return false;
            s_.report.message("Skipping hidden file: " + job.name, PaneColor::Black);
            return true;
        });
        if (stopped()) {
            debugTrace("ABOR detected in FXPM_init section.");
            throw std::runtime_error("stopped");
        }
        progress.fxpTotal = static_cast<int>(jobs.size());
        s_.report.post(ev::FxpUpdate{progress});

        int toAll = 0; // 1 "Yes to All", 2 "No to All"
        for (std::size_t k = 0; k < jobs.size() && ok; ++k) {
            const FxpJob& job = jobs[k];
            progress.fxpDone = static_cast<int>(k);
            auto made = SharedBlock::create(self);
            if (!made) {
                s_.report.message("Cannot create the shared memory of the transfer.",
                                  PaneColor::Red);
                fail();
                break;
            }
            block = std::make_unique<SharedBlock>(std::move(*made));
            s_.report.message("Requesting setup from Slave...", PaneColor::Black);
            progress.stage = FxpProgress::Stage::SettingUp;
            s_.report.post(ev::FxpUpdate{progress});
            const std::string written = job.to + job.name;
            block->write(written);
            if (!enter(job.from)) {
                s_.report.message("Cannot enter folder " + job.from, PaneColor::Red);
                fail("The source server could not enter " + job.from + ".");
                break;
            }
            link_.state = -1;
            relayToPartner(s_.report, FxpPreparePasv, self);
            if (!waitForPartner(link_, s_.quitRequested, link_.state, partnerWaitMs)) {
                s_.report.message("The other session did not answer.", PaneColor::Red);
                fail();
                break;
            }
            std::int64_t offset = 0;
            bool skip = false;
            if (link_.state == 1) {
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
                    s_.report.post(ev::PlaySound{5});
                    // Nobody answered: nothing is overwritten unasked.
                    const std::string w = s_.report.ask(q).value_or("No");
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
                link_.state = -1;
                relayToPartner(s_.report, FxpOverWriteResult, reply);
                // Skipped too: the slave's answer to a skip must not be taken for its readiness
                // with the next file.
                if (!waitForPartner(link_, s_.quitRequested, link_.state, partnerWaitMs)) {
                    s_.report.message("The other session did not answer.", PaneColor::Red);
                    fail();
                    break;
                }
            }
            if (!skip) {
                s_.report.message("Setup completed, starting transfer.", PaneColor::Black);
                const std::string text = block->read();
                const auto address = fxpAddressFromBlock(text, written);
                if (!address) {
                    debugTrace("FXPM: no PASV address from the slave: " + text);
                    s_.report.message("The target server gave no address to send to.",
                                      PaneColor::Red);
                    s_.report.message("Transfer aborted.", PaneColor::Red);
                    fail("The target server gave no address to send to.");
                    break;
                }
                progress.fxpToText = dottedHost(*address);
                const Reply port = s_.ftp.exchange("PORT " + *address);
                if (!port.is(200)) {
                    debugTrace("Port command unsuccessful.");
                    const std::string said = port.empty() ? std::string("no reply") : port.first();
                    s_.report.message("The source server refused to send data to the other "
                                      "server's address (" +
                                          said +
                                          "). It must allow data connections to foreign "
                                          "addresses for a server to server transfer.",
                                      PaneColor::Red);
                    s_.report.message("Transfer aborted.", PaneColor::Red);
                    fail("The source server refused to send " + job.name +
                         " to this server's address (" + said + ").");
                    break;
                }
                if (offset != 0)
                    s_.ftp.exchange("REST " + std::to_string(offset));
                s_.report.message("RETR " + job.name, PaneColor::Blue);
                if (!s_.control.sendOnly("RETR " + job.name)) {
                    fail();
                    break;
                }
                s_.report.message("Transfer in progress...", PaneColor::Black);
                progress.stage = FxpProgress::Stage::Transferring;
                progress.fxpFileText = job.name;
                s_.report.post(ev::FxpUpdate{progress});
                const Reply final = finalCopyReply(s_.control, s_.report, [&] {
                    if (!stopped() && !link_.partnerGone && !s_.quitRequested)
                        return false;
                    debugTrace("ABOR detected in FXPM_transfer section.");
                    s_.ftp.exchange("ABOR");
                    // A server answers ABOR of a running transfer with two replies.
                    Reply more = s_.control.readReply(500);
                    if (!more.empty())
                        s_.report.reply(more);
                    s_.report.message("Transfer aborted.", PaneColor::Red);
                    return true;
                });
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
                s_.report.message("Transfer complete!", PaneColor::Black);
            }
            block.reset();
        }
    } catch (const platform::net::SocketError&) {
        block.reset();
        s_.report.post(ev::FxpWindow{false});
        s_.report.post(ev::FxpDone{true});
        relayToPartner(s_.report, FxpCompleted, 1, "The connection to the source server was lost.");
        throw;
    } catch (const std::runtime_error&) {
        fail("The copy was cancelled.");
    }
    block.reset();
    s_.report.post(ev::FxpWindow{false});
    s_.report.post(ev::FxpDone{!ok});
    relayToPartner(s_.report, FxpCompleted, ok ? 0 : 1, reason);
    if (ok) {
        s_.navigation().changeDir(base);
        s_.report.post(ev::PlaySound{4});
        debugTrace("FXPM completed successfully.");
    } else if (at != base) {
        // The window still shows the base folder: the server goes back there too.
        quiet.fs.changeFolder(quiet, base);
    }
}

} // namespace tandrel
