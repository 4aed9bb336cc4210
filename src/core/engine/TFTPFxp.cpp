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
#include "core/engine/TFTPThread.h"
#include "core/engine/ops/ChangeDir.h"
#include "core/engine/ops/ListFolder.h"
#include "core/engine/ops/MakeFolders.h"
#include "core/engine/ops/RemoteWalker.h"
#include "platform/ipc/SharedBlock.h"
#include "platform/net/SocketError.h"
#include "shared/Formatting.h"
#include "shared/Trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <strings.h>
#include <thread>

namespace tandrel {

using platform::ipc::SharedBlock;

namespace {

// The slave lists, creates folders and asks for PASV before it answers; a slow server may take a
// while, a partner silent for longer than this is taken for hung.
constexpr int kPartnerWaitMinMs = 30000;
// The overwrite question waits for a person.
constexpr int kAnswerWaitMs = 30 * 60 * 1000;
constexpr int kFinalReplyReadMs = 2000;

struct FxpJob {
    std::string name;
    std::string folder; // relative to the base folder; empty or ending in "/"
    std::int64_t size = 0;
    std::string date;
};

bool unsafeName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

// A relative path of the master's block that stays below the base folder.
bool safeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == ".." || (part.empty() && end != path.size()))
            return false;
        start = end + 1;
    }
    return path.back() != '/';
}

// "h1,h2,h3,h4,p1,p2", each 0..255; the host part as dotted text.
std::optional<std::string> pasvHost(const std::string& address) {
    int n[6];
    char tail = 0;
    if (std::sscanf(address.c_str(), "%d,%d,%d,%d,%d,%d%c", &n[0], &n[1], &n[2], &n[3], &n[4],
                    &n[5], &tail) != 6)
        return std::nullopt;
    for (int v : n)
        if (v < 0 || v > 255)
            return std::nullopt;
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
           std::to_string(n[3]);
}

std::string insideParentheses(const Reply& r) {
    if (r.lines.empty())
        return {};
    const std::string& line = r.lines.front();
    const auto open = line.find('(');
    const auto close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    return line.substr(open + 1, close - open - 1);
}

std::string withoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

} // namespace

void TFTPThread::fxpRelay(int n, std::intptr_t wParam) {
    report_.post({MsgFxpToPartner, 0, 0, FxpRelay{n, wParam}});
}

// Waits in 10 ms steps while `value` is -1. False when the partner went away, the session is
// ending or the limit passed.
bool TFTPThread::fxpWait(const std::atomic<int>& value, int limitMs) {
    const std::int64_t until = nowMs() + limitMs;
    while (value == -1) {
        if (fxp.partnerGone || quitRequested || nowMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TFTPThread::fxpMaster(const std::string& arg) {
    const std::int64_t self = fxp.self;
    const std::int64_t partner = fxp.partner;
    const std::string base = folder_.path();
    const int partnerWaitMs = std::max(kPartnerWaitMinMs, 2 * control_.replyTimeoutMs());
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    std::string at = base;
    auto enter = [&](const std::string& path) {
        if (path == at)
            return true;
        if (!changeDirectory(quiet, path))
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
    auto fail = [&] { ok = false; };
    std::unique_ptr<SharedBlock> block;
    try {
        // The list: each item's name and its folder relative to the base.
        std::vector<FxpJob> jobs;
        for (const std::string& item : splitCommandItems(arg).items) {
            const auto slash = item.rfind('/');
            FxpJob job;
            job.name = slash == std::string::npos ? item : item.substr(slash + 1);
            job.folder = slash == std::string::npos ? "" : item.substr(0, slash + 1);
            if (!job.name.empty())
                jobs.push_back(job);
        }
        // Folders are replaced by what they hold until only files are left; a folder's
        // listing is read once.
        std::map<std::string, std::shared_ptr<const Listing>> listings;
        auto listingOf = [&](const std::string& folder) -> std::shared_ptr<const Listing> {
            auto it = listings.find(folder);
            if (it != listings.end())
                return it->second;
            std::shared_ptr<const Listing> l;
            if (enter(base + folder))
                l = listFolder(quiet).listing;
            listings[folder] = l;
            return l;
        };
        for (std::size_t i = 0; i < jobs.size() && !stopped();) {
            const FxpJob job = jobs[i];
            if (unsafeName(job.name)) {
                report_.message("Skipping unsafe name: " + job.name, PaneColor::Red);
                jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const auto listing = listingOf(job.folder);
            const int row = listing ? listing->getDirListID(job.name) : -1;
            if (row < 0 || !listing->isFolder(row)) {
                if (row >= 0) {
                    jobs[i].size = listing->row(row).size;
                    jobs[i].date = listingDateText(listing->row(row).time);
                }
                ++i;
                continue;
            }
            jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
            const std::string sub = job.folder + job.name + "/";
            const auto depth = std::count(sub.begin(), sub.end(), '/');
            const auto inner = depth <= RemoteWalker::kMaxDepth ? listingOf(sub) : nullptr;
            // A folder that cannot be entered is left out, not taken for the one we are in.
            if (!inner) {
                report_.message("Cannot enter folder " + base + sub, PaneColor::Red);
                continue;
            }
            std::vector<FxpJob> items;
            for (const ListingRow& r : inner->rows())
                items.push_back({r.name, sub, 0, {}});
            jobs.insert(jobs.begin() + static_cast<std::ptrdiff_t>(i), items.begin(), items.end());
        }
        const HiddenItems hidden = hiddenItems();
        std::erase_if(jobs, [&](const FxpJob& job) {
            if (!hidden.bannedFile(job.name, base + job.folder))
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
            block->write(job.folder + job.name);
            if (!enter(base + job.folder)) {
                report_.message("Cannot enter folder " + base + job.folder, PaneColor::Red);
                fail();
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
                const std::string address = block->read();
                const auto host = pasvHost(address);
                if (!host) {
                    debugTrace("FXPM: no PASV address from the slave: " + address);
                    report_.message("The target server gave no address to send to.",
                                    PaneColor::Red);
                    report_.message("Transfer aborted.", PaneColor::Red);
                    fail();
                    break;
                }
                progress.fxpToText = *host;
                const Reply port = ctx_.exchange("PORT " + address);
                if (!port.is(200)) {
                    debugTrace("Port command unsuccessful.");
                    report_.message("The source server refused to send data to the other "
                                    "server's address (" +
                                        (port.empty() ? std::string("no reply") : port.first()) +
                                        "). It must allow data connections to foreign "
                                        "addresses for a server to server transfer.",
                                    PaneColor::Red);
                    report_.message("Transfer aborted.", PaneColor::Red);
                    fail();
                    break;
                }
                if (offset != 0)
                    ctx_.exchange("REST " + std::to_string(offset));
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
                        ctx_.exchange("ABOR");
                        // A server answers ABOR of a running transfer with two replies.
                        Reply more = control_.readReply(500);
                        if (!more.empty())
                            report_.reply(more);
                        report_.message("Transfer aborted.", PaneColor::Red);
                        break;
                    }
                }
                if (!final.is(226) || stopped()) {
                    fail();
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
        fxpRelay(MsgFxpCompleted, 1);
        throw;
    } catch (const std::runtime_error&) {
        fail();
    }
    block.reset();
    report_.post({MsgFxpWindVisibility, 0});
    report_.post({MsgFxpCompleted, ok ? 0 : 1});
    fxpRelay(MsgFxpCompleted, ok ? 0 : 1);
    if (ok) {
        navigation().changeDir(base);
        report_.post({MsgPlaySound, 4});
        debugTrace("FXPM completed successfully.");
    } else if (at != base) {
        // The window still shows the base folder: the server goes back there too.
        changeDirectory(quiet, base);
    }
}

void TFTPThread::fxpSlave(const std::string&) {
    const std::int64_t self = fxp.self;
    const std::int64_t partner = fxp.partner;
    const std::string base = folder_.path();
    SilentReporter silent;
    OpContext quiet = ctx_.with(silent);
    auto backToBase = [&] { navigation().changeDir(base); };

    auto masters = SharedBlock::open(partner);
    if (!masters) {
        report_.message("The other session's transfer data is not available.", PaneColor::Red);
        fxpRelay(MsgFxpPrepareComplete, 0);
        return;
    }
    const std::string path = masters->read();
    if (!safeRelativePath(path)) {
        report_.message("Skipping unsafe name: " + path, PaneColor::Red);
        fxpRelay(MsgFxpPrepareComplete, 0);
        return;
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!folder.empty()) {
        if (!makeFolders(quiet, base, base + folder).ok || !changeDirectory(quiet, base + folder)) {
            report_.message("Cannot create folder " + base + folder, PaneColor::Red);
            fxpRelay(MsgFxpPrepareComplete, 0);
            backToBase();
            return;
        }
    }
    std::int64_t offset = 0;
    const auto listing = listFolder(quiet).listing;
    const int row = listing->getDirListID(name);
    if (row >= 0) {
        const ListingRow& existing = listing->row(row);
        {
            auto mine = SharedBlock::create(self);
            if (mine)
                mine->write(withoutBlanks(std::to_string(existing.size)) + "|" +
                            listingDateText(existing.time));
            fxp.answer = -1;
            fxpRelay(MsgFxpFileExists, static_cast<std::intptr_t>(self));
            if (!fxpWait(fxp.answer, kAnswerWaitMs)) {
                report_.message("The other session did not answer.", PaneColor::Red);
                backToBase();
                return;
            }
        }
        if (fxp.answer == 3) {
            debugTrace("FileExistsResult: 3, skipping.");
            fxpRelay(MsgFxpPrepareComplete, 0);
            backToBase();
            return;
        }
        if (fxp.answer == 2)
            offset = existing.size;
    }
    // Under PROT P both servers expect to be the TLS server of the data connection; one of
    // them must take the client's part. SSCN ON asks that of this (the listening) server for
    // the connections that follow, CPSV for this one only.
    std::string passiveCommand = "PASV";
    if (control_.protectedData()) {
        const auto offers = [&](const char* verb) {
            const auto& f = control_.capabilities().features;
            return std::any_of(f.begin(), f.end(), [&](const std::string& line) {
                return line.size() >= 4 && strncasecmp(line.c_str(), verb, 4) == 0;
            });
        };
        const bool clientRole = offers("SSCN") && ctx_.exchange("SSCN ON").is(200);
        if (!clientRole && offers("CPSV")) {
            passiveCommand = "CPSV";
        } else if (!clientRole) {
            report_.message("The copy cannot be encrypted: this server offers neither SSCN nor "
                            "CPSV, which a copy between two servers needs under TLS. Choose "
                            "plain FTP for one of the two sites to copy between them.",
                            PaneColor::Red);
            // No address: the other session ends the copy as failed.
            masters->write("");
            masters.reset();
            fxpRelay(MsgFxpPrepareComplete, 0);
            backToBase();
            return;
        }
    }
    const Reply pasv = ctx_.exchange(passiveCommand);
    masters->write(insideParentheses(pasv));
    masters.reset();
    fxpRelay(MsgFxpPrepareComplete, 0);

    const std::string store = (offset != 0 ? "APPE " : "STOR ") + name;
    report_.message(store, PaneColor::Blue);
    if (!control_.sendOnly(store)) {
        backToBase();
        return;
    }
    report_.message("Transfer in progress...", PaneColor::Black);
    // The server answers once the source server has connected; the master ends the copy when
    // the source refuses or fails, and this side stops waiting then.
    Reply final;
    for (;;) {
        Reply r = control_.readReply(kFinalReplyReadMs);
        if (!r.empty())
            report_.reply(r);
        if (r.code >= 200) {
            final = r;
            break;
        }
        if (r.code == 0 && (fxp.partnerGone || quitRequested)) {
            ctx_.exchange("ABOR");
            Reply more = control_.readReply(500);
            if (!more.empty())
                report_.reply(more);
            report_.message("Transfer aborted.", PaneColor::Red);
            backToBase();
            return;
        }
    }
    // The server ends the file when the source's data connection closes, also when the master
    // died and its server gave up in the middle: then the file is not complete.
    if (fxp.partnerGone) {
        report_.message("Transfer aborted.", PaneColor::Red);
        backToBase();
        return;
    }
    // A refused or broken store (no room, no permission, a cut data connection) is not a copy.
    if (final.code >= 300) {
        fxp.storeFailed = true;
        report_.message("The target server did not store " + name + ": " + final.first(),
                        PaneColor::Red);
        // The master hears only its own server, which may wait for a reader that never comes:
        // it is told to give up, and ends the copy as failed in both windows.
        fxpRelay(MsgFxpCompleted, 1);
        backToBase();
        return;
    }
    report_.message("Transfer complete!", PaneColor::Black);
    backToBase();
    debugTrace("FXPS completed successfully.");
}

} // namespace tandrel
