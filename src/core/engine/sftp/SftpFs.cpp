/*
 * Implements SftpFs's folder, file and attribute requests with libssh's SFTP calls. Each request
 * opens with an SshSession::Awaiting guard, makes its path absolute with resolve(), shows the
 * request in blue, and passes failures through outcome() and lastError(), which turn libssh's
 * error code into words shown in red. start() must open the channel and set cwd_ from the server's
 * canonical "." before any request; stop() frees the channel and sets cwd_ back to "/".
 * changeFolder() only ever stores a canonical path ending in "/", which resolve() relies on when
 * it joins a relative name to cwd_.
 */
#include "core/engine/sftp/SftpFs.h"

#include "core/engine/EngineUtil.h"
#include "core/engine/sftp/SshSession.h"

#include <cstdlib>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <sys/time.h>

namespace tandrel {

namespace {

// The folder's own canonical form from the server, "" when it has none (missing, no access).
std::string canonical(sftp_session sftp, const std::string& path) {
    // libssh returns a string this code must free with ssh_string_free_char, or null when the
    // server cannot resolve the path.
    char* real = sftp_canonicalize_path(sftp, path.c_str());
    if (!real)
        return {};
    std::string out = real;
    ssh_string_free_char(real);
    return out;
}

} // namespace

SftpFs::SftpFs(SshSession& ssh) : ssh_(ssh) {}

SftpFs::~SftpFs() {
    // SftpConnection declares fs_ after ssh_, so this destructor runs while the session it frees
    // the channel on still exists.
    stop();
}

void SftpFs::stop() {
    if (sftp_)
        sftp_free(sftp_);
    sftp_ = nullptr;
    cwd_ = "/";
}

bool SftpFs::start(Reporter& report) {
    const SshSession::Awaiting awaiting(ssh_);
    // A second call keeps the open channel and leaves cwd_ as it is.
    if (sftp_)
        return true; // one channel for the life of the session
    sftp_ = sftp_new(ssh_.handle());
    const bool offered = sftp_ && sftp_init(sftp_) == SSH_OK;
    // Canonicalizing "." asks the server for the login folder, since a new channel has no other
    // folder.
    const std::string home = offered ? canonical(sftp_, ".") : std::string();
    // A server that went silent on the way leaves a session that can do nothing more.
    if (!offered || (home.empty() && !connected())) {
        report.message(
            (ssh_.isOpen() && !offered ? "The server offers no SFTP: " : "Cannot start SFTP: ") +
                ssh_.lastError(),
            PaneColor::Red);
        if (sftp_)
            sftp_free(sftp_);
        sftp_ = nullptr;
        return false;
    }
    // The trailing slash lets resolve() append names directly, e.g. "/home/u/" + "a.txt".
    cwd_ = withSlash(home.empty() ? "/" : home);
    report.message("SFTP version " + std::to_string(sftp_->version) + ", folder " + cwd_,
                   PaneColor::Green);
    return true;
}

bool SftpFs::offers(FsFeature feature) const {
    // These three are the only features claimed; rawCommand() has nothing to send, so no command
    // line is offered.
    return feature == FsFeature::ChangeMode || feature == FsFeature::ModifiedTime ||
           feature == FsFeature::SetModifiedTime;
}

bool SftpFs::connected() const {
    // The server may close the SFTP channel and keep the connection: nothing more can be done
    // on this session either way.
    return sftp_ && ssh_.isOpen() && ssh_channel_is_open(sftp_->channel) &&
           !ssh_channel_is_eof(sftp_->channel);
}

std::string SftpFs::resolve(const std::string& path) const {
    // With cwd_ "/home/u/", "docs" becomes "/home/u/docs", "/etc" stays as it is, and an empty
    // path gives cwd_ itself.
    return !path.empty() && path.front() == '/' ? path : cwd_ + path;
}

std::string SftpFs::lastError() const {
    // This is checked first because once the session is gone, the SFTP error code says nothing
    // about why.
    if (!ssh_.isOpen())
        return "Connection lost: " + ssh_.lastError();
    // With no channel at all, the error reads as a lost connection.
    switch (sftp_ ? sftp_get_error(sftp_) : SSH_FX_NO_CONNECTION) {
    case SSH_FX_EOF:
        return "End of file";
    case SSH_FX_NO_SUCH_FILE:
        return "No such file";
    case SSH_FX_PERMISSION_DENIED:
        return "Permission denied";
    case SSH_FX_BAD_MESSAGE:
        return "Bad message";
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return "Connection lost";
    case SSH_FX_OP_UNSUPPORTED:
        return "Not supported by the server";
    case SSH_FX_FILE_ALREADY_EXISTS:
        return "Already exists";
    default:
        return "Failure";
    }
}

FsResult SftpFs::outcome(OpContext& ctx, const std::string& line, bool ok) {
    // The request is echoed even when it succeeds; on failure it is repeated in red with the
    // reason appended.
    ctx.report.message(line, PaneColor::Blue);
    if (ok)
        return {true, {}};
    const std::string why = lastError();
    ctx.report.message(line + ": " + why, PaneColor::Red);
    return {false, why};
}

bool SftpFs::changeFolder(OpContext& ctx, const std::string& path) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string wanted = resolve(path);
    ctx.report.message("cd " + wanted, PaneColor::Blue);
    const std::string real = canonical(sftp_, wanted);
    // The path is canonicalized before the stat, so that cwd_ never holds "..", "." or a symlinked
    // spelling.
    sftp_attributes attrs = real.empty() ? nullptr : sftp_stat(sftp_, real.c_str());
    const bool folder = attrs && attrs->type == SSH_FILEXFER_TYPE_DIRECTORY;
    if (attrs)
        sftp_attributes_free(attrs);
    if (!folder) {
        ctx.report.message("cd " + wanted + ": " +
                               (real.empty() || attrs ? lastError() : "Not a folder"),
                           PaneColor::Red);
        return false;
    }
    cwd_ = withSlash(real);
    return true;
}

void SftpFs::changeToParent(OpContext& ctx) {
    // At the root nothing is asked; elsewhere changeFolder canonicalizes the "..", so "/home/u/" +
    // ".." becomes "/home/".
    if (cwd_ != "/")
        changeFolder(ctx, cwd_ + "..");
}

CurrentFolder SftpFs::currentFolder(OpContext&) {
    // The folder is known locally, so the server is never asked and the answer is always marked
    // known.
    return {cwd_, true};
}

FsResult SftpFs::makeFolder(OpContext& ctx, const std::string& path) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(path);
    return outcome(ctx, "mkdir " + p, sftp_mkdir(sftp_, p.c_str(), 0755) == SSH_OK);
}

RenameResult SftpFs::rename(OpContext& ctx, const std::string& from, const std::string& to) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string source = resolve(from);
    const std::string target = resolve(to);
    // lstat, so that a symlink counts as the source itself. A missing source sets the result's
    // second field, which tells it apart from a rename the server refused.
    sftp_attributes attrs = sftp_lstat(sftp_, source.c_str());
    if (!attrs) {
        const FsResult r = outcome(ctx, "rename " + source, false);
        return {false, true, r.reason};
    }
    sftp_attributes_free(attrs);
    const FsResult r = outcome(ctx, "rename " + source + " " + target,
                               sftp_rename(sftp_, source.c_str(), target.c_str()) == SSH_OK);
    return {r.ok, false, r.reason};
}

FsResult SftpFs::deleteFile(OpContext& ctx, const std::string& path) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(path);
    return outcome(ctx, "rm " + p, sftp_unlink(sftp_, p.c_str()) == SSH_OK);
}

FsResult SftpFs::deleteFolder(OpContext& ctx, const std::string& path) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(path);
    return outcome(ctx, "rmdir " + p, sftp_rmdir(sftp_, p.c_str()) == SSH_OK);
}

FsResult SftpFs::changeMode(OpContext& ctx, const std::string& path, const std::string& mode) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(path);
    char* end = nullptr;
    // The mode is read as octal, so "755" gives 0755. "75x" leaves end on the 'x', and "17777"
    // exceeds 07777; both are rejected.
    const unsigned long bits = std::strtoul(mode.c_str(), &end, 8);
    if (mode.empty() || *end != '\0' || bits > 07777) {
        ctx.report.message("chmod " + mode + " " + p + ": not an octal mode", PaneColor::Red);
        return {false, "not an octal mode"};
    }
    return outcome(ctx, "chmod " + mode + " " + p,
                   sftp_chmod(sftp_, p.c_str(), static_cast<mode_t>(bits)) == SSH_OK);
}

ItemFacts SftpFs::facts(OpContext& ctx, const std::string& path, unsigned wanted) {
    const SshSession::Awaiting awaiting(ssh_);
    ItemFacts facts;
    const std::string p = resolve(path);
    ctx.report.message("stat " + p, PaneColor::Blue);
    sftp_attributes attrs = sftp_stat(sftp_, p.c_str());
    if (!attrs) {
        ctx.report.message("stat " + p + ": " + lastError(), PaneColor::Red);
        return facts;
    }
    // A fact is filled only when it was asked for in wanted and the server sent it in flags;
    // otherwise it keeps its default.
    if ((wanted & kFactSize) && (attrs->flags & SSH_FILEXFER_ATTR_SIZE))
        facts.size = static_cast<std::int64_t>(attrs->size);
    if ((wanted & kFactModified) && (attrs->flags & SSH_FILEXFER_ATTR_ACMODTIME))
        facts.modified = attrs->mtime;
    sftp_attributes_free(attrs);
    return facts;
}

FsResult SftpFs::setModifiedTime(OpContext& ctx, const std::string& path, std::int64_t seconds) {
    const SshSession::Awaiting awaiting(ssh_);
    const std::string p = resolve(path);
    // SFTP 3 sets both times at once: the access time is kept as it was.
    sftp_attributes attrs = sftp_stat(sftp_, p.c_str());
    if (!attrs)
        return outcome(ctx, "touch " + p, false);
    // The first entry is the access time kept from the stat and the second the new modification
    // time, both with zero microseconds.
    timeval times[2] = {{static_cast<time_t>(attrs->atime), 0}, {static_cast<time_t>(seconds), 0}};
    sftp_attributes_free(attrs);
    return outcome(ctx, "touch " + p, sftp_utimes(sftp_, p.c_str(), times) == SSH_OK);
}

std::optional<Reply> SftpFs::rawCommand(OpContext&, const std::string&) {
    // SFTP has no free-form command line, so there is never a reply.
    return std::nullopt;
}

void SftpFs::keepAlive(OpContext& ctx, const std::string&) {
    const SshSession::Awaiting awaiting(ssh_);
    ctx.report.message("keep-alive", PaneColor::Blue);
    // A failed probe is only reported here; the connection is not closed.
    if (!ssh_.probe())
        ctx.report.message("keep-alive: " + lastError(), PaneColor::Red);
}

} // namespace tandrel
