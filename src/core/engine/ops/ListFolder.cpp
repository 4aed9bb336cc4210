#include "core/engine/ops/ListFolder.h"

#include "core/engine/DataChannel.h"
#include "core/engine/ListingBlocks.h"
#include "core/engine/ListingLines.h"
#include "core/engine/MlsdListing.h"
#include "shared/HostInfo.h"
#include "shared/Trace.h"

#include <atomic>
#include <string>
#include <vector>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;
using Outcome = DataConnection::Outcome;

namespace {

constexpr int kDataLineTimeoutMs = 10000;
constexpr const char* kStopWord = "ABORT";

std::atomic<std::size_t> capRows{ListingCap{}.rows};
std::atomic<std::uint64_t> capBytes{ListingCap{}.bytes};

// LIST lines are parsed as they arrive, a big reply's on two threads. MLSD lines are sorted into
// folders and files, and parsed once the data has ended.
struct Lines {
    explicit Lines(bool machineLines) : machine(machineLines) {}
    bool machine;
    ListingBlocks list{currentLocalYear()};
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // Lines taken; a line past the cap is not, and makes the listing a cut one.
    std::size_t taken = 0;
    std::size_t maxRows = capRows.load();
    bool overflowed = false;
    bool full() const { return overflowed; }
    void add(std::string_view line) {
        if (taken >= maxRows) {
            overflowed = true;
            return;
        }
        ++taken;
        if (!machine)
            list.addLine(line);
        else
            (isMlsdFolderLine(line) ? folders : files).emplace_back(line);
    }
};

enum class ReadEnd { Complete, Stopped, Broken, Cut };

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Reads the data connection until the server closes it, the user stops, or the server is
// silent for the line time-out. A data connection that breaks is this listing's failure, not
// the session's: the control connection is still in step.
ReadEnd readLines(FtpContext& ctx, ByteStream& data, Lines& lines) {
    bool stopped = false;
    bool broken = false;
    const std::uint64_t maxBytes = capBytes.load();
    std::uint64_t fed = 0;
    bool bytesFull = false;
    ListingLines splitter([&](std::string_view line) { lines.add(line); });
    // Only the bytes up to the cap are looked at; a line they cut is not a row.
    auto feed = [&](const char* bytes, std::size_t n) {
        const std::uint64_t room = maxBytes - fed;
        if (n > room) {
            n = static_cast<std::size_t>(room);
            bytesFull = true;
        }
        fed += n;
        splitter.feed(bytes, n);
    };
    data.setIoTimeout(kDataLineTimeoutMs);
    try {
        data.receiveTo(feed, [&](std::uint64_t) {
            if (lines.full() || bytesFull)
                return false; // closes the data connection: read no further
            if (ctx.cancel.interrupted(kStopWord)) {
                stopped = true;
                return false;
            }
            return true;
        });
    } catch (const SocketError& e) {
        // Silence for the line time-out ends the listing like the end of the data does.
        debugTrace(std::string("Listing data ended: ") + e.what());
        if (e.kind() != SocketErrorKind::TimedOut && e.kind() != SocketErrorKind::Aborted) {
            broken = true;
            ctx.report.message(std::string("Listing failed: the data connection broke (") +
                                   e.what() + ").",
                               PaneColor::Red);
        }
    }
    const bool cut = !broken && (lines.full() || bytesFull);
    if (!stopped && !broken && !cut)
        splitter.finish();
    if (splitter.overlong() > 0)
        ctx.report.message("Skipped " + std::to_string(splitter.overlong()) +
                               " listing line(s) longer than 64 KB.",
                           PaneColor::Red);
    data.close();
    if (cut && lines.full())
        ctx.report.message(listingCutByRows(lines.maxRows), PaneColor::Red);
    else if (cut)
        ctx.report.message(listingCutBySize(maxBytes), PaneColor::Red);
    if (stopped)
        ctx.report.message("Dirlist aborted by user.", PaneColor::Black);
    return stopped  ? ReadEnd::Stopped
           : broken ? ReadEnd::Broken
           : cut    ? ReadEnd::Cut
                    : ReadEnd::Complete;
}

} // namespace

void setListingCap(ListingCap cap) {
    capRows = cap.rows;
    capBytes = cap.bytes;
}

ListingCap listingCap() {
    return {capRows.load(), capBytes.load()};
}

std::string listingCutByRows(std::size_t rows) {
    return "Listing cut: the folder lists more than " + std::to_string(rows) +
           " entries; only the first " + std::to_string(rows) + " were read.";
}

std::string listingCutBySize(std::uint64_t bytes) {
    return "Listing cut: the listing is larger than " + megabytes(bytes) + "; only its first " +
           megabytes(bytes) + " were read.";
}

ListResult listFolder(FtpContext& ctx, const ListOptions& options) {
    ListResult result;
    DataChannel channel(ctx);
    DataRequest request;
    const bool machine = ctx.control.features().useMlsd() && !options.linksMustShow;
    request.command = machine ? "MLSD" : "LIST";
    request.listing = true;
    request.portFailed = "PORT command failed, cannot list directory.";
    request.acceptTimeout = "Server timed out.";
    // A server that announces MLST but refuses MLSD (a 5xx: not a busy 4xx) is listed with
    // LIST, now and for the rest of the session. The refusal may also have kept the passive
    // connection from opening; that is no reason to give up passive mode.
    auto mlsdRefused = [&](const DataConnection& d) {
        return machine && (d.outcome == Outcome::Refused || d.outcome == Outcome::PassiveFailed) &&
               d.reply.code >= 500 && d.reply.code < 600;
    };
    DataConnection data = channel.open(request);
    if (mlsdRefused(data)) {
        ctx.control.features().mlsdWasRefused();
        return listFolder(ctx, options);
    }
    if (data.outcome == Outcome::PassiveFailed) {
        // The server would not let us open its passive port: this listing goes active, and so
        // does the host from now on, since passive evidently does not work with this server.
        debugTrace("The passive listing failed; listing in active mode");
        data = channel.openActive(request);
        if (data.outcome == Outcome::Open) {
            ctx.host.update([](ThostInfo& h) { h.passive = 0; });
            saveHostRecord(ctx.host);
        }
    }
    if (mlsdRefused(data)) {
        ctx.control.features().mlsdWasRefused();
        return listFolder(ctx, options);
    }
    if (data.outcome != Outcome::Open && data.outcome != Outcome::Refused)
        return result;
    result.listed = true;
    Lines lines(machine);
    if (data.outcome == Outcome::Open) {
        const ReadEnd end = readLines(ctx, *data.stream, lines);
        if (end == ReadEnd::Broken) {
            // Half a listing is not the folder: nobody may act on it. The server's word on
            // the transfer still has to be read, so the next reply is in step.
            ctx.finish(DataChannel::kLateReplyMs);
            result.listed = false;
            return result;
        }
        result.stopped = end == ReadEnd::Stopped;
    }
    // Building the listing asks again for every group of lines, and says so each time it stops
    // one.
    auto stop = [&] {
        if (!ctx.cancel.interrupted(kStopWord))
            return false;
        ctx.report.message("Dirlist aborted by user.", PaneColor::Black);
        result.stopped = true;
        return true;
    };
    result.listing = std::make_shared<const Listing>(
        machine ? buildMlsdListing(lines.folders, lines.files, stop) : lines.list.finish(stop));
    if (options.onListed)
        options.onListed(result.listing);
    // A refused LIST has no closing reply to wait for: the refusal was the last word.
    if (data.outcome == Outcome::Open)
        ctx.finish();
    return result;
}

} // namespace tandrel
