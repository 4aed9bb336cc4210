/*
 * Unpacks a zip archive into an existing folder in two passes. survey checks every entry's name,
 * kind, link target, size and the running total before anything is touched. extractAll then opens
 * each entry's folders one component at a time below the target's descriptor with O_NOFOLLOW
 * (openFolderChain), and writes each file or link under a temporary name before renaming it over
 * its final name (putInPlace). Each folder created and each name created or replaced is recorded
 * in one Journal. If any step throws, the Journal's destructor undoes those steps; the backups are
 * dropped only by the commit after the last entry.
 */
#include "platform/zip/ZipExtractor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace platform::zip {

namespace {

enum class Kind { File, Folder, Link };

// One surveyed entry: mode is the permission a file gets; size is the announced uncompressed size,
// which writeFile holds the data to; linkTarget is set only for Link entries.
struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    Kind kind = Kind::File;
    mode_t mode = 0644;
    zip_uint64_t size = 0;
    std::string linkTarget;
};

// Splits on every slash and keeps empty pieces, so callers can refuse doubled or trailing slashes:
// "a//b" gives "a", "", "b"; "a/" gives "a", ""; "" gives one empty piece.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        out.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The cast to unsigned char keeps bytes of 0x80 and above (UTF-8 names) from counting as control
// characters.
bool hasControlOrBackslash(std::string_view text) {
    for (const char ch : text)
        if (ch == '\\' || static_cast<unsigned char>(ch) < 0x20)
            return true;
    return false;
}

// Owns one descriptor. Move assignment swaps, so the descriptor it held before is closed when the
// moved-from object is destroyed.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void fail(const std::string& what, int err = 0) {
    throw ZipError(err ? what + ": " + std::strerror(err) : what);
}

// The data of a link entry is its target text. It is read whole, and only after sizes over 4096
// bytes are refused. A short read fails. An entry with no reported size yields "", which
// isSafeLinkTarget refuses.
std::string readLinkTarget(zip_t* za, const Entry& e) {
    if (e.size > 4096)
        fail("link target too long: " + e.name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(za, e.index, 0),
                                                         zip_fclose);
    if (!f)
        fail("cannot read " + e.name + ": " + zip_strerror(za));
    std::string target(e.size, '\0');
    const zip_int64_t n = zip_fread(f.get(), target.data(), e.size);
    if (n < 0 || static_cast<zip_uint64_t>(n) != e.size)
        fail("cannot read " + e.name);
    return target;
}

// Checks every entry; nothing is written here.
std::vector<Entry> survey(zip_t* za, const ExtractLimits& limits) {
    // The entry count is checked against maxEntries before any entry is read.
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
        fail("the archive has too many entries");
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            fail("cannot read entry " + std::to_string(i) + ": " + zip_strerror(za));
        Entry e;
        e.index = i;
        e.name = st.name;
        // With no reported size this stays 0, and writeFile then refuses any data at all for the
        // entry.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (!isSafeEntryName(e.name))
            fail("refused entry name: " + e.name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        mode_t unixMode = 0;
        // The file type and permissions sit in the upper 16 bits, and are trusted only when the
        // entry was made on Unix; otherwise unixMode stays 0, which makes the entry a plain file
        // unless its name ends in '/'.
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX)
            unixMode = static_cast<mode_t>(attributes >> 16);
        const mode_t type = unixMode & S_IFMT;
        // back() is safe here: isSafeEntryName has already refused an empty name.
        if (e.name.back() == '/' || type == S_IFDIR) {
            e.kind = Kind::Folder;
        } else if (type == S_IFLNK) {
            e.kind = Kind::Link;
            e.linkTarget = readLinkTarget(za, e);
            if (!isSafeLinkTarget(e.linkTarget))
                fail("refused link " + e.name + " -> " + e.linkTarget);
        } else if (type != 0 && type != S_IFREG) {
            fail("refused special file: " + e.name);
        }
        // Permission bits travel, but never set-id bits or write access for others.
        const mode_t perms = unixMode & 0755;
        // 0777 becomes 0755; 0444 becomes 0644; 04755 loses its set-id bit and becomes 0755. Only
        // writeFile applies this; folders are made with 0755 by openFolderChain.
        e.mode = perms ? (perms | 0600) : (e.kind == Kind::Folder ? 0755 : 0644);
        total += e.size;
        // The total is checked after each entry, so survey stops at the first entry that crosses
        // the limit.
        if (total > limits.maxTotalBytes)
            fail("the archive unpacks to more than allowed");
        entries.push_back(std::move(e));
    }
    return entries;
}

// What an unpack has changed so far, so that a failure half-way can put the folder back as it
// was: an archive refused while being written must leave nothing of it behind. Paths are
// relative to the target folder; each of their folders was entered without following a link,
// and the undo runs newest first, so they still name the same places.
class Journal {
public:
    // root_ is not owned: extractAll declares its Fd before the Journal, so the descriptor is
    // still open while the destructor undoes.
    explicit Journal(int root) : root_(root) {}
    // Runs when a ZipError unwinds out of extractAll before commit.
    ~Journal() {
        if (!committed_)
            undo();
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void created(std::string path, bool folder) {
        steps_.push_back({folder ? Step::Folder : Step::Item, std::move(path), {}});
    }
    // `backup` holds what `path` was before it was replaced.
    void replaced(std::string path, std::string backup) {
        steps_.push_back({Step::Replaced, std::move(path), std::move(backup)});
    }
    // Everything is in place: the backups are dropped.
    void commit() {
        // Failures to remove a backup are ignored; the unpacked files stay.
        committed_ = true;
        for (const Step& s : steps_)
            if (s.kind == Step::Replaced)
                ::unlinkat(root_, s.backup.c_str(), 0);
    }

private:
    struct Step {
        enum Kind { Folder, Item, Replaced } kind;
        std::string path;
        std::string backup;
    };
    // Errors are ignored step by step. Newest first removes a file before its folder. A folder
    // that still holds anything not created here is left, because AT_REMOVEDIR refuses a non-empty
    // folder. A Replaced step renames the backup back over the new file.
    void undo() {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            if (it->kind == Step::Folder)
                ::unlinkat(root_, it->path.c_str(), AT_REMOVEDIR);
            else if (it->kind == Step::Item)
                ::unlinkat(root_, it->path.c_str(), 0);
            else
                ::renameat(root_, it->backup.c_str(), root_, it->path.c_str());
        }
    }

    int root_;
    std::vector<Step> steps_;
    bool committed_ = false;
};

// Joins the first `count` pieces: {"a","b","c"} with count 2 gives "a/b", the journal path of a
// folder just created.
std::string joined(const std::vector<std::string_view>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

// Opens (creating when missing) each folder of `parts` below `root`, never through a link.
Fd openFolderChain(int root, const std::vector<std::string_view>& parts, size_t count,
                   const std::string& entryName, Journal& journal) {
    // Works on a duplicate of root so replacing `current` never closes root. With count 0 the
    // duplicate itself is returned, the parent of a top-level file.
    Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count; ++i) {
        const std::string part(parts[i]);
        // EEXIST is accepted because the folder may exist already or come from an earlier entry;
        // only folders made here are journalled. If the name is a file or link, the openat below
        // fails and the unpack is undone.
        if (::mkdirat(current.get(), part.c_str(), 0755) == 0)
            journal.created(joined(parts, i + 1), true);
        else if (errno != EEXIST)
            fail("cannot create the folder of " + entryName, errno);
        // Each step opens one component relative to the previous descriptor, and O_NOFOLLOW
        // refuses a link as that component, so no link along the path is followed.
        Fd next(
            ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            fail("cannot enter the folder of " + entryName, errno);
        current = std::move(next);
    }
    return current;
}

// "app" becomes ".app.tandrel-unpack", in the same folder as the final name, so the rename stays
// within one file system.
std::string partName(const std::string& leaf) {
    return "." + leaf + ".tandrel-unpack";
}

// Puts `part` in place as `leaf` (in `folder`, whose path below the target is `path`), keeping
// what `leaf` was under a second name (a hard link) until the whole unpack has succeeded.
void putInPlace(int folder, const std::string& part, const std::string& leaf,
                const std::string& path, const Entry& e, Journal& journal) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW: a link already at `leaf` is replaced, not followed.
    const bool exists = ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string backup = "." + leaf + ".tandrel-old";
    if (exists) {
        if (S_ISDIR(st.st_mode))
            fail("cannot put " + e.name + " in place: a folder of that name exists");
        ::unlinkat(folder, backup.c_str(), 0);
        if (::linkat(folder, leaf.c_str(), folder, backup.c_str(), 0) != 0)
            fail("cannot keep the old " + e.name, errno);
    }
    // On failure `leaf` still holds the old item, because linkat did not change it, so only the
    // backup is removed.
    if (::renameat(folder, part.c_str(), folder, leaf.c_str()) != 0) {
        const int err = errno;
        if (exists)
            ::unlinkat(folder, backup.c_str(), 0);
        fail("cannot put " + e.name + " in place", err);
    }
    // The backup lies beside `path`: "bin/app" is kept as "bin/.app.tandrel-old", and "app" as
    // ".app.tandrel-old". A duplicate name later in the archive replaces the earlier one this way,
    // with the earlier version as its backup.
    const size_t slash = path.rfind('/');
    if (exists)
        journal.replaced(path,
                         slash == std::string::npos ? backup : path.substr(0, slash + 1) + backup);
    else
        journal.created(path, false);
}

void writeFile(zip_t* za, int folder, const std::string& leaf, const std::string& path,
               const Entry& e, Journal& journal) {
    const std::string part = partName(leaf);
    ::unlinkat(folder, part.c_str(), 0);
    Fd out(
        ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        fail("cannot create " + e.name, errno);
    // Any failure from here on, including in putInPlace, removes the part file before rethrowing.
    try {
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(za, e.index, 0),
                                                              zip_fclose);
        if (!in)
            fail("cannot read " + e.name + ": " + zip_strerror(za));
        char buffer[64 * 1024];
        zip_uint64_t written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
            if (n < 0)
                fail("cannot read " + e.name + ": " + zip_file_strerror(in.get()));
            if (n == 0)
                break;
            written += static_cast<zip_uint64_t>(n);
            if (written > e.size) // the data must not outgrow what the survey allowed
                fail("entry longer than announced: " + e.name);
            // Writes until every byte of the block is out, retrying after EINTR.
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    fail("cannot write " + e.name, errno);
                done += w;
            }
        }
        // The data is synced before the rename, so it reaches the disk before the name does.
        if (::fchmod(out.get(), e.mode) != 0 || ::fsync(out.get()) != 0)
            fail("cannot write " + e.name, errno);
        putInPlace(folder, part, leaf, path, e, journal);
    } catch (...) {
        ::unlinkat(folder, part.c_str(), 0);
        throw;
    }
}

void writeLink(int folder, const std::string& leaf, const std::string& path, const Entry& e,
               Journal& journal) {
    const std::string part = partName(leaf);
    ::unlinkat(folder, part.c_str(), 0);
    // The link gets the target that survey checked.
    if (::symlinkat(e.linkTarget.c_str(), folder, part.c_str()) != 0)
        fail("cannot create the link " + e.name, errno);
    try {
        putInPlace(folder, part, leaf, path, e, journal);
    } catch (...) {
        ::unlinkat(folder, part.c_str(), 0);
        throw;
    }
}

} // namespace

// "a/b.txt" and "dir/" pass (one trailing slash is removed). "/a", "a//b", "a/./b" and "dir//"
// fail; "dir//" fails because after one slash is removed an empty piece remains.
bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || hasControlOrBackslash(name))
        return false;
    if (name.back() == '/')
        name.remove_suffix(1);
    if (name.empty())
        return false;
    for (const std::string_view part : components(name))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Unlike entry names, "." and "./x" are allowed; "sub/" fails on its empty last piece.
bool isSafeLinkTarget(std::string_view target) {
    if (target.empty() || target.front() == '/' || hasControlOrBackslash(target))
        return false;
    // Without "..", a relative target can only name something at or below the link's folder;
    // a ".." could climb out through another link of the same archive.
    for (const std::string_view part : components(target))
        if (part.empty() || part == "..")
            return false;
    return true;
}

std::vector<std::string> extractAll(const std::string& archive, const std::string& folder,
                                    const ExtractLimits& limits) {
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> za(
        zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        fail("cannot open the archive " + archive + ": " + why);
    }
    // The survey runs before the target folder is opened, so a refused archive creates nothing.
    const std::vector<Entry> entries = survey(za.get(), limits);

    // No O_NOFOLLOW here: only the folders below the target are held to not following links.
    Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        fail("cannot open " + folder, errno);
    Journal journal(root.get());
    std::vector<std::string> written;
    for (const Entry& e : entries) {
        std::string_view path = e.name;
        // The trailing slash of a folder entry is dropped so its last component is not empty.
        if (path.back() == '/')
            path.remove_suffix(1);
        const std::vector<std::string_view> parts = components(path);
        if (e.kind == Kind::Folder) {
            // The returned descriptor is not needed and is closed at once.
            openFolderChain(root.get(), parts, parts.size(), e.name, journal);
        } else {
            // A name is never empty, so parts has at least one piece; "a.txt" gives count 0, and
            // the parent is root.
            const Fd parent = openFolderChain(root.get(), parts, parts.size() - 1, e.name, journal);
            const std::string leaf(parts.back());
            if (e.kind == Kind::Link)
                writeLink(parent.get(), leaf, std::string(path), e, journal);
            else
                writeFile(za.get(), parent.get(), leaf, std::string(path), e, journal);
        }
        // Folders are listed too, in archive order.
        written.push_back(e.name);
    }
    // Reached only when every entry is in place; before this, any throw leaves the Journal to
    // undo.
    journal.commit();
    return written;
}

} // namespace platform::zip
