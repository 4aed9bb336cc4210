/*
 * Implements the engine's file system operations over an FTP control connection. Each method wraps
 * the OpContext into an FtpContext. It then either sends a single command and reduces the reply to
 * a success flag and its last line, or passes the work to operation functions for folders,
 * listings, transfers and custom commands. Feature questions are answered from the server
 * capabilities the connection has gathered. A rename needs two commands, and the second is sent
 * only when the first gets an intermediate reply.
 */
#include "core/engine/FtpFs.h"

#include "core/engine/ops/ChangeDir.h"
#include "core/engine/ops/CustomCommand.h"
#include "core/engine/ops/FileTransfer.h"
#include "core/engine/ops/ListFolder.h"
#include "core/engine/ops/SyncCompare.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tandrel {

namespace {

// A FEAT line naming `name` (upper case), alone or followed by its parameters.
bool featureListed(const ServerCapabilities& caps, const std::string& name) {
    // The comparison upper-cases the line, so "MFMT" matches "mfmt" and "MFMT x" but not "MFMTX".
    return std::any_of(caps.features.begin(), caps.features.end(), [&](const std::string& f) {
        if (f.size() < name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(f[i])) != name[i])
                return false;
        return f.size() == name.size() || f[name.size()] == ' ';
    });
}

std::string lastLine(const Reply& r) {
    return r.lines.empty() ? std::string() : r.lines.back();
}

// "213 12345": the size; nothing for any other reply.
std::optional<std::int64_t> sizeOf(const Reply& r) {
    // strtoll starts after the three-digit code and its space. "213 abc" leaves end at the start
    // and gives nothing, and a negative number is rejected as well.
    const std::string& line = r.first();
    if (!r.is(213) || line.size() < 5)
        return std::nullopt;
    char* end = nullptr;
    const long long n = std::strtoll(line.c_str() + 4, &end, 10);
    if (end == line.c_str() + 4 || n < 0)
        return std::nullopt;
    return n;
}

} // namespace

bool FtpFs::offers(FsFeature feature) const {
    const ServerCapabilities& caps = control_.features().server();
    // Raw commands, help, server-to-server copies and mode changes are always offered over FTP.
    // The remaining features depend on what the server announced.
    switch (feature) {
    case FsFeature::RawCommands:
    case FsFeature::ServerHelp:
    case FsFeature::ServerToServer:
    case FsFeature::ChangeMode:
        return true;
    case FsFeature::ModifiedTime:
        return caps.mdtm;
    case FsFeature::SetModifiedTime:
        return featureListed(caps, "MFMT");
    case FsFeature::ListingHidesLinks:
        // A listing hides links only when the connection lists folders with MLSD.
        return control_.features().useMlsd();
    }
    return false;
}

bool FtpFs::changeFolder(OpContext& ctx, const std::string& path) {
    FtpContext f = context(ctx);
    return changeDirectory(f, path);
}

void FtpFs::changeToParent(OpContext& ctx) {
    FtpContext f = context(ctx);
    tandrel::changeToParent(f);
}

CurrentFolder FtpFs::currentFolder(OpContext& ctx) {
    const Reply r = context(ctx).exchange("PWD");
    // The path is reported as valid only for a 257 reply.
    return {pathFromPwdReply(r), r.is(257)};
}

ListResult FtpFs::list(OpContext& ctx, const ListOptions& options) {
    FtpContext f = context(ctx);
    return listFolder(f, options);
}

FileTransferResult FtpFs::download(OpContext& ctx, const std::string& remotePath,
                                   const std::string& localPath, bool resume,
                                   const TransferProgressFn& progress, std::int64_t expectedSize) {
    FtpContext f = context(ctx);
    return downloadFile(f, remotePath, localPath, resume, progress, expectedSize);
}

FileTransferResult FtpFs::upload(OpContext& ctx, const std::string& localPath,
                                 const std::string& remotePath, bool resume,
                                 std::int64_t remoteSize, const TransferProgressFn& progress) {
    FtpContext f = context(ctx);
    return uploadFile(f, localPath, remotePath, resume, remoteSize, progress);
}

void FtpFs::abandonTransfer(OpContext& ctx) {
    // ABOR is sent only while the control connection is open; otherwise nothing happens.
    if (control_.isOpen())
        context(ctx).exchange("ABOR");
}

FsResult FtpFs::command(OpContext& ctx, const std::string& line) {
    const Reply r = context(ctx).exchange(line);
    // Every single-command operation below returns this: whether the reply was positive, and its
    // last line as the text.
    return {r.positive(), lastLine(r)};
}

FsResult FtpFs::makeFolder(OpContext& ctx, const std::string& path) {
    return command(ctx, "MKD " + path);
}

RenameResult FtpFs::rename(OpContext& ctx, const std::string& from, const std::string& to) {
    FtpContext f = context(ctx);
    // Only "350" means the server holds the old name and waits for the new one; any other
    // answer (or a name the connection would not send) ends the rename here: an RNTO would
    // only be answered with a sequence error.
    const Reply first = f.exchange("RNFR " + from);
    if (!first.intermediate())
        return {false, true, lastLine(first)};
    const Reply second = f.exchange("RNTO " + to);
    // The middle flag is set only when the rename ended at RNFR; here it is false.
    return {second.positive(), false, lastLine(second)};
}

FsResult FtpFs::deleteFile(OpContext& ctx, const std::string& path) {
    return command(ctx, "DELE " + path);
}

FsResult FtpFs::deleteFolder(OpContext& ctx, const std::string& path) {
    return command(ctx, "RMD " + path);
}

FsResult FtpFs::changeMode(OpContext& ctx, const std::string& path, const std::string& mode) {
    // The mode comes before the path, as in "SITE CHMOD 644 name".
    return command(ctx, "SITE CHMOD " + mode + " " + path);
}

ItemFacts FtpFs::facts(OpContext& ctx, const std::string& path, unsigned wanted) {
    FtpContext f = context(ctx);
    ItemFacts facts;
    // Each fact is asked for only when the caller wants it and the server announced the command.
    // An unasked or unsupported fact stays empty, and so does an unparsable answer.
    if ((wanted & kFactSize) && control_.features().server().size)
        facts.size = sizeOf(f.exchange("SIZE " + path));
    if ((wanted & kFactModified) && control_.features().server().mdtm)
        facts.modified = mdtmSeconds(f.exchange("MDTM " + path));
    return facts;
}

FsResult FtpFs::setModifiedTime(OpContext& ctx, const std::string& path, std::int64_t seconds) {
    // The time is sent as UTC text built from seconds.
    return command(ctx, "MFMT " + utcTimeText(seconds) + " " + path);
}

std::optional<Reply> FtpFs::rawCommand(OpContext& ctx, const std::string& line) {
    FtpContext f = context(ctx);
    return sendCustomCommand(f, line);
}

void FtpFs::keepAlive(OpContext& ctx, const std::string& line) {
    // The command goes straight to the connection instead of through exchange, so the pane shows
    // the line with a "NOOP: " prefix.
    ctx.report.message("NOOP: " + line, PaneColor::Blue);
    ctx.report.reply(control_.send(line));
}

} // namespace tandrel
