// A folder's SFTP entries as the same listing rows an FTP LIST makes, so that the window, the
// walks and the transfers cannot tell the protocols apart.
#include "core/engine/ops/ListFolder.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <sys/stat.h>

namespace tandrel {

namespace {

std::array<char, 10> modeText(std::uint8_t type, std::uint32_t mode) {
    std::array<char, 10> out{};
    out[0] = type == SSH_FILEXFER_TYPE_DIRECTORY ? 'd'
             : type == SSH_FILEXFER_TYPE_SYMLINK ? 'l'
                                                 : '-';
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        out[static_cast<std::size_t>(i + 1)] = (mode & (0400u >> i)) ? rwx[i] : '-';
    const auto special = [&](std::size_t at, std::uint32_t bit, char set, char setNoExec) {
        if (mode & bit)
            out[at] = out[at] == '-' ? setNoExec : set;
    };
    special(3, S_ISUID, 's', 'S');
    special(6, S_ISGID, 's', 'S');
    special(9, S_ISVTX, 't', 'T');
    return out;
}

ListingTime timeOf(std::uint64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    ListingTime time;
    time.year = static_cast<std::int16_t>(tm.tm_year + 1900);
    time.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    time.day = static_cast<std::uint8_t>(tm.tm_mday);
    time.hour = static_cast<std::uint8_t>(tm.tm_hour);
    time.minute = static_cast<std::uint8_t>(tm.tm_min);
    time.second = static_cast<std::uint8_t>(tm.tm_sec);
    time.utc = true; // SFTP times are exact seconds since 1970
    return time;
}

// "." and ".." say nothing. A name with "/" would point elsewhere than it says, and a server
// that sends one (or an empty one) is not to be followed.
bool isDots(const std::string& name) {
    return name == "." || name == "..";
}
bool acceptable(const std::string& name) {
    return !name.empty() && !isDots(name) && name.find('/') == std::string::npos;
}

// The unusable names a listing names in the pane; more are only counted.
constexpr int kNamedUnsafe = 20;

} // namespace

ListResult SftpFs::list(OpContext& ctx, const ListOptions& options) {
    ListResult result;
    SshSession::Awaiting awaiting(ssh_);
    ctx.report.message("ls " + cwd_, PaneColor::Blue);
    sftp_dir dir = sftp_opendir(sftp_, cwd_.c_str());
    if (!dir) {
        ctx.report.message("ls " + cwd_ + ": " + lastError(), PaneColor::Red);
        return result;
    }
    // A server may list without end; the cap of every listing holds this one too, its size
    // counted as the names and the lines the server describes them with.
    const ListingCap cap = listingCap();
    std::uint64_t size = 0;
    std::string cut;
    int unsafe = 0;
    std::vector<ListingRow> rows;
    while (sftp_attributes attrs = sftp_readdir(sftp_, dir)) {
        awaiting.renew();
        const std::string name = attrs->name ? attrs->name : "";
        size += name.size() + (attrs->longname ? std::strlen(attrs->longname) : 0) + 2;
        if (size > cap.bytes) {
            cut = listingCutBySize(cap.bytes);
        } else if (!acceptable(name)) {
            if (!isDots(name) && ++unsafe <= kNamedUnsafe)
                ctx.report.message("Skipping unsafe name: " + name, PaneColor::Red);
        } else if (rows.size() >= cap.rows) {
            cut = listingCutByRows(cap.rows);
        } else {
            ListingRow row;
            row.name = name;
            row.kind = attrs->type == SSH_FILEXFER_TYPE_DIRECTORY ? EntryKind::Folder
                       : attrs->type == SSH_FILEXFER_TYPE_SYMLINK ? EntryKind::Link
                                                                  : EntryKind::File;
            row.size = row.isFolder() ? 0 : static_cast<std::int64_t>(attrs->size);
            row.time = timeOf(attrs->mtime);
            row.permissions = modeText(attrs->type, attrs->permissions);
            if (row.isLink()) {
                char* target = sftp_readlink(sftp_, (cwd_ + row.name).c_str());
                if (target) {
                    row.linkTarget = target;
                    ssh_string_free_char(target);
                }
            }
            rows.push_back(std::move(row));
        }
        sftp_attributes_free(attrs);
        if (!cut.empty())
            break;
        if (ctx.cancel.requested()) {
            result.stopped = true;
            break;
        }
    }
    const bool complete = result.stopped || !cut.empty() || sftp_dir_eof(dir);
    sftp_closedir(dir);
    if (unsafe > kNamedUnsafe)
        ctx.report.message("Skipped " + std::to_string(unsafe - kNamedUnsafe) +
                               " more unsafe names.",
                           PaneColor::Red);
    // Directory order on disk is arbitrary; by name, every listing of a folder is the same.
    std::sort(rows.begin(), rows.end(),
              [](const ListingRow& a, const ListingRow& b) { return a.name < b.name; });
    auto listing = std::make_shared<Listing>();
    listing->reserve(rows.size());
    for (ListingRow& row : rows)
        listing->add(std::move(row), LineTrace::Off);
    result.listed = true;
    result.listing = listing;
    if (!complete)
        ctx.report.message("ls " + cwd_ + ": " + lastError(), PaneColor::Red);
    if (!cut.empty())
        ctx.report.message(cut, PaneColor::Red);
    ctx.report.message(std::to_string(listing->count()) + " items", PaneColor::Green);
    if (options.onListed)
        options.onListed(result.listing);
    return result;
}

} // namespace tandrel
