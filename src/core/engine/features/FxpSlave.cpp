// "FXPS": the target's side of a copy between two servers, one file per command (see
// FxpMaster.cpp). This side asks its server for a data port, hands the address to the master
// through the master's block, and stores what the source server sends there.
//
// The address goes to the source server's PORT, so it is passed on only when it is the target
// server's own (the host this session is connected to): a target must not aim the user's file
// at another host. A store the copy does not complete is ended here and its file removed.

#include "core/engine/features/FxpSlave.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/PassiveReply.h"
#include "core/engine/features/FxpPartner.h"
#include "core/engine/ops/MakeFolders.h"
#include "platform/ipc/SharedBlock.h"
#include "platform/net/SocketError.h"
#include "platform/net/TcpClient.h"
#include "shared/Formatting.h"
#include "shared/Trace.h"

#include <algorithm>
#include <strings.h>

namespace tandrel {

using platform::ipc::SharedBlock;
using platform::net::SocketError;

namespace {

// The overwrite question waits for a person.
constexpr int kAnswerWaitMs = 30 * 60 * 1000;
constexpr int kFinalReplyReadMs = 2000;
constexpr int kReleaseConnectMs = 2000;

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

std::string withoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

std::string portArgument(const PasvAddress& a) {
    std::string h = a.host;
    std::replace(h.begin(), h.end(), '.', ',');
    return h + "," + std::to_string(a.port / 256) + "," + std::to_string(a.port % 256);
}

} // namespace

FxpSlave::FxpSlave(SessionParts& parts, FxpLink& link) : s_(parts), link_(link) {}

void FxpSlave::run() {
    const std::int64_t self = link_.self;
    const std::int64_t partner = link_.partner;
    const std::string base = s_.folder.path();
    SilentReporter silent;
    OpContext quiet = s_.ctx.with(silent);
    auto backToBase = [&] { s_.navigation().changeDir(base); };
    link_.sourceFinished = false;

    auto masters = SharedBlock::open(partner);
    if (!masters) {
        s_.report.message("The other session's transfer data is not available.", PaneColor::Red);
        relayToPartner(s_.report, FxpPrepareComplete, 0);
        return;
    }
    // Every way out before the address leaves the block empty: the file's path that the
    // master wrote there must never be read back as an address.
    auto noAddress = [&] {
        if (masters) {
            masters->write("");
            masters.reset();
        }
        relayToPartner(s_.report, FxpPrepareComplete, 0);
    };
    const std::string path = masters->read();
    if (!safeRelativePath(path)) {
        s_.report.message("Skipping unsafe name: " + path, PaneColor::Red);
        noAddress();
        return;
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!folder.empty()) {
        if (!makeFolders(quiet, base, base + folder).ok ||
            !quiet.fs.changeFolder(quiet, base + folder)) {
            s_.report.message("Cannot create folder " + base + folder, PaneColor::Red);
            noAddress();
            backToBase();
            return;
        }
    }
    std::int64_t offset = 0;
    const auto listing = quiet.fs.list(quiet).listing;
    const int row = listing->getDirListID(name);
    const bool existed = row >= 0;
    if (existed) {
        const ListingRow& existing = listing->row(row);
        {
            auto mine = SharedBlock::create(self);
            if (mine)
                mine->write(withoutBlanks(std::to_string(existing.size)) + "|" +
                            listingDateText(existing.time));
            link_.answer = -1;
            relayToPartner(s_.report, FxpFileExists, self);
            if (!waitForPartner(link_, s_.quitRequested, link_.answer, kAnswerWaitMs)) {
                s_.report.message("The other session did not answer.", PaneColor::Red);
                masters->write("");
                backToBase();
                return;
            }
        }
        if (link_.answer == 3) {
            debugTrace("FileExistsResult: 3, skipping.");
            noAddress();
            backToBase();
            return;
        }
        if (link_.answer == 2)
            offset = existing.size;
    }
    // Under PROT P both servers expect to be the TLS server of the data connection; one of
    // them must take the client's part. SSCN ON asks that of this (the listening) server for
    // the connections that follow, CPSV for this one only.
    std::string passiveCommand = "PASV";
    if (s_.control.tls().protectedData()) {
        const auto offers = [&](const char* verb) {
            const auto& f = s_.control.features().server().features;
            return std::any_of(f.begin(), f.end(), [&](const std::string& line) {
                return line.size() >= 4 && strncasecmp(line.c_str(), verb, 4) == 0;
            });
        };
        const bool clientRole = offers("SSCN") && s_.ftp.exchange("SSCN ON").is(200);
        if (!clientRole && offers("CPSV")) {
            passiveCommand = "CPSV";
        } else if (!clientRole) {
            s_.report.message("The copy cannot be encrypted: this server offers neither SSCN nor "
                              "CPSV, which a copy between two servers needs under TLS. Choose "
                              "plain FTP for one of the two sites to copy between them.",
                              PaneColor::Red);
            // No address: the other session ends the copy as failed.
            noAddress();
            backToBase();
            return;
        }
    }
    const Reply pasv = s_.ftp.exchange(passiveCommand);
    const auto named = pasv.code / 100 == 2 ? parsePasvReply(pasv.first()) : std::nullopt;
    const std::string peer = s_.control.peerAddress();
    if (!named || !namesControlPeer(*named, peer)) {
        if (named)
            s_.report.message("The target server named " + named->host +
                                  " for the copy's data, not its own address " + peer +
                                  ". The copy is refused: the source server would send the file "
                                  "to that host.",
                              PaneColor::Red);
        else
            s_.report.message("The target server gave no address for the copy (" +
                                  (pasv.empty() ? std::string("no reply") : pasv.first()) + ").",
                              PaneColor::Red);
        noAddress();
        // The port the server opened would otherwise wait, and time out later with a reply
        // that the next command would take for its own.
        if (named)
            s_.ftp.exchange("ABOR");
        backToBase();
        return;
    }
    masters->write(portArgument(*named));
    masters.reset();
    relayToPartner(s_.report, FxpPrepareComplete, 0);

    const std::string store = (offset != 0 ? "APPE " : "STOR ") + name;
    s_.report.message(store, PaneColor::Blue);
    if (!s_.control.sendOnly(store)) {
        backToBase();
        return;
    }
    s_.report.message("Transfer in progress...", PaneColor::Black);
    // A final reply, 1xx replies passed over, within `ms`; empty when none came.
    auto finalWithin = [&](int ms) {
        const std::int64_t until = nowMs() + ms;
        while (nowMs() < until) {
            Reply r = s_.control.readReply(kFinalReplyReadMs);
            if (!r.empty())
                s_.report.reply(r);
            if (r.code >= 200)
                return r;
        }
        return Reply{};
    };
    // The server answers once the source server has connected and closed. The wait is as long
    // as the source sends; once the master is done with the file (or the copy ended), the
    // server's answer is due and is waited for a reply's time at most.
    bool abandoned = false;
    bool unconfirmed = false;
    std::int64_t sourceDoneAt = -1;
    Reply final = finalCopyReply(s_.control, s_.report, [&] {
        if (link_.partnerGone || s_.quitRequested) {
            abandoned = true;
            return true;
        }
        if (link_.sourceFinished && sourceDoneAt < 0)
            sourceDoneAt = nowMs();
        unconfirmed = sourceDoneAt >= 0 && nowMs() - sourceDoneAt > s_.control.replyTimeoutMs();
        return unconfirmed;
    });
    if (abandoned || unconfirmed) {
        if (unconfirmed)
            s_.report.message("The target server did not confirm " + name + ".", PaneColor::Red);
        // The server may still wait for the data connection (the source never connected) or
        // for its end: a connection of our own to its data port (its own address, checked
        // above) that closes at once ends the store, as an empty file. A server that answers
        // neither that nor ABOR has stopped answering at all.
        try {
            platform::net::TcpClient release;
            release.connect(named->host, named->port, kReleaseConnectMs);
            release.close();
        } catch (const SocketError&) {
            // Taken by the source server or closed already: nothing waits there.
        }
        final = finalWithin(s_.control.replyTimeoutMs());
        if (final.empty()) {
            s_.ftp.exchange("ABOR");
            // What the server says about the store after the ABOR.
            Reply more = s_.control.readReply(kFinalReplyReadMs);
            if (!more.empty())
                s_.report.reply(more);
        }
        s_.report.message("Transfer aborted.", PaneColor::Red);
    }
    // The server ends the file when the source's data connection closes, also when the master
    // died or gave up in the middle: then the file is not complete.
    const bool refused = !abandoned && !unconfirmed && final.code >= 300;
    if (!abandoned && !unconfirmed && !refused && !link_.partnerGone) {
        s_.report.message("Transfer complete!", PaneColor::Black);
        backToBase();
        debugTrace("FXPS completed successfully.");
        return;
    }
    link_.storeFailed = !link_.partnerGone;
    if (refused)
        s_.report.message("The target server did not store " + name + ": " + final.first(),
                          PaneColor::Red);
    else if (!abandoned && !unconfirmed)
        s_.report.message("Transfer aborted.", PaneColor::Red);
    // What the copy left on this server is removed when it made it; a file it wrote over or
    // appended to cannot be given back.
    const std::string where = base + folder + name;
    if (existed) {
        if (!refused)
            s_.report.message("The copy did not finish: " + where + " may be incomplete.",
                              PaneColor::Red);
    } else if (refused) {
        quiet.fs.deleteFile(quiet, name);
    } else if (s_.ftp.exchange("DELE " + name).code / 100 == 2) {
        s_.report.message("Removed " + where + ": the copy did not finish.", PaneColor::Red);
    } else {
        s_.report.message("The copy did not finish: " + where + " may be incomplete.",
                          PaneColor::Red);
    }
    // The master hears only its own server, which may wait for a reader that never comes:
    // it is told to give up, and ends the copy as failed in both windows.
    if (link_.storeFailed)
        relayToPartner(s_.report, FxpCompleted, 1,
                       refused
                           ? "The target server did not store " + name + " (" + final.first() + ")."
                           : "The target server did not confirm " + name + ".");
    backToBase();
}

} // namespace tandrel
