/*
 * Keeps a whole remote file system in one ordered map from absolute key to node, so the engine's
 * RemoteFs calls run without a server. Paths pass through resolve, which joins a relative path to
 * cwd_ and strips trailing slashes, so no key but the root ends in '/'. Because the map is sorted,
 * a folder's descendants follow it in one range, which children and rename scan. The test-side
 * fill and inspect methods share that map with the protocol methods, and refused_ and cancelAfter_
 * inject refusals and cancellation into them.
 */
#include "support/MemoryFs.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

using namespace tandrel;

namespace testsupport {

namespace {

std::string parentOf(const std::string& key) {
    // For an absolute key without a trailing slash: "/a" gives "/" (slash at 0) and "/a/b" gives
    // "/a".
    const std::size_t slash = key.rfind('/');
    return slash == 0 ? "/" : key.substr(0, slash);
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/docs/a.txt" gives "a.txt"; a name without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ListingRow rowOf(const std::string& name, bool folder, std::int64_t size, std::int64_t seconds) {
    ListingRow row;
    row.name = name;
    row.kind = folder ? EntryKind::Folder : EntryKind::File;
    // Folders report size 0 whatever data their node holds.
    row.size = folder ? 0 : size;
    const std::time_t t = seconds;
    std::tm tm{};
    // Times are broken down in UTC. tm_year counts from 1900 and tm_mon from 0, hence the offsets
    // below.
    gmtime_r(&t, &tm);
    row.time.year = static_cast<std::int16_t>(tm.tm_year + 1900);
    row.time.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    row.time.day = static_cast<std::uint8_t>(tm.tm_mday);
    row.time.hour = static_cast<std::uint8_t>(tm.tm_hour);
    row.time.minute = static_cast<std::uint8_t>(tm.tm_min);
    row.time.second = static_cast<std::uint8_t>(tm.tm_sec);
    row.time.utc = true;
    const char* mode = folder ? "drwxr-xr-x" : "-rw-r--r--";
    // Exactly ten characters are copied, so permissions must hold at least ten.
    std::copy(mode, mode + 10, row.permissions.begin());
    return row;
}

FsResult refusal(const std::string& why) {
    return {false, why};
}

} // namespace

MemoryFs::MemoryFs() {
    // The root exists from the start, so parent lookups for top-level paths find a folder.
    nodes_["/"].folder = true;
}

std::string MemoryFs::resolve(const std::string& path) const {
    // cwd_ always ends in '/', so a relative name is simply appended: cwd_ "/docs/" and "a.txt"
    // give "/docs/a.txt".
    std::string key = !path.empty() && path.front() == '/' ? path : cwd_ + path;
    // "/docs/" becomes "/docs", while "/" stays because its size is 1.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

const MemoryFs::Node* MemoryFs::find(const std::string& key) const {
    const auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : &it->second;
}

std::vector<std::string> MemoryFs::children(const std::string& folder) const {
    std::vector<std::string> out;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    // lower_bound starts at the first key under the prefix, and the scan ends at the first key
    // outside it.
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
        if (it->first.rfind(prefix, 0) != 0)
            break;
        // Only keys with no further '/' after the prefix are direct children. Under "/docs",
        // "/docs/a.txt" is kept and "/docs/sub/b.txt" is not.
        if (it->first != "/" && it->first.find('/', prefix.size()) == std::string::npos)
            out.push_back(it->first);
    }
    return out;
}

void MemoryFs::folder(const std::string& path) {
    const std::string key = resolve(path);
    // Parents are made first, recursing up until the root ends it.
    if (key != "/")
        folder(parentOf(key));
    nodes_[key].folder = true;
}

void MemoryFs::file(const std::string& path, const std::string& content, std::int64_t modified) {
    const std::string key = resolve(path);
    folder(parentOf(key));
    // Whatever node stood at the key is replaced whole.
    nodes_[key] = Node{false, content, modified, {}};
}

bool MemoryFs::has(const std::string& path) const {
    return find(resolve(path)) != nullptr;
}

bool MemoryFs::isFolder(const std::string& path) const {
    const Node* n = find(resolve(path));
    return n && n->folder;
}

std::string MemoryFs::content(const std::string& path) const {
    const Node* n = find(resolve(path));
    return n ? n->data : std::string();
}

std::int64_t MemoryFs::modified(const std::string& path) const {
    const Node* n = find(resolve(path));
    // -1 marks a missing item.
    return n ? n->modified : -1;
}

std::vector<std::string> MemoryFs::paths() const {
    std::vector<std::string> out;
    // Map order makes the result sorted, and the root is left out.
    for (const auto& [key, node] : nodes_)
        if (key != "/")
            out.push_back(key);
    return out;
}

bool MemoryFs::offers(FsFeature feature) const {
    return feature == FsFeature::ChangeMode || feature == FsFeature::ModifiedTime ||
           feature == FsFeature::SetModifiedTime;
}

bool MemoryFs::changeFolder(OpContext&, const std::string& path) {
    const std::string key = resolve(path);
    const Node* n = find(key);
    if (!n || !n->folder)
        return false;
    // Stored with a trailing slash so resolve can append relative names.
    cwd_ = key == "/" ? key : key + "/";
    return true;
}

void MemoryFs::changeToParent(OpContext&) {
    const std::string key = resolve(cwd_);
    // The root stays the root. "/docs/sub/" becomes "/docs/" and "/docs/" becomes "/".
    cwd_ = key == "/" ? key : parentOf(key) == "/" ? "/" : parentOf(key) + "/";
}

CurrentFolder MemoryFs::currentFolder(OpContext&) {
    return {cwd_, true};
}

ListResult MemoryFs::list(OpContext&, const ListOptions& options) {
    auto listing = std::make_shared<Listing>();
    for (const std::string& key : children(resolve(cwd_))) {
        const Node& n = nodes_.at(key);
        listing->add(
            rowOf(lastPart(key), n.folder, static_cast<std::int64_t>(n.data.size()), n.modified),
            LineTrace::Off);
    }
    ListResult result;
    result.listed = true;
    result.listing = listing;
    // onListed sees the same listing that is returned.
    if (options.onListed)
        options.onListed(result.listing);
    return result;
}

FileTransferResult MemoryFs::download(OpContext& ctx, const std::string& remotePath,
                                      const std::string& localPath, bool resume,
                                      const TransferProgressFn& progress, std::int64_t) {
    FileTransferResult result;
    const Node* n = find(resolve(remotePath));
    // A missing item or a folder reports an error and requests cancel, leaving ok false with no
    // bytes.
    if (!n || n->folder) {
        ctx.report.errorBox("Cannot read from file '" + remotePath + "'");
        ctx.cancel.request();
        return result;
    }
    struct stat st {};
    // Resume appends only when the local file exists, and its size becomes the offset: three
    // blocks already there means the copy starts at 3 * kBlock.
    const bool append = resume && ::stat(localPath.c_str(), &st) == 0;
    result.offset = append ? st.st_size : 0;
    std::ofstream out(localPath, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) {
        ctx.report.errorBox("Cannot create file '" + localPath + "'");
        ctx.cancel.request();
        return result;
    }
    // An offset at or past the data's end skips the loop and reports success with 0 bytes.
    for (auto at = static_cast<std::size_t>(result.offset); at < n->data.size();) {
        const std::size_t len = std::min(kBlock, n->data.size() - at);
        out.write(n->data.data() + at, static_cast<std::streamsize>(len));
        // Flushing each block keeps what arrived on disk when a cancel ends the loop.
        out.flush();
        at += len;
        result.bytes += len;
        // result.bytes counts only this call's bytes, not the offset. With cancelAfter_ at 3 *
        // kBlock, the third block requests cancel and the file ends at three blocks.
        if (cancelAfter_ > 0 && result.bytes >= cancelAfter_)
            ctx.cancel.request();
        // A progress callback that returns false stops the copy just as cancel does.
        if (ctx.cancel.requested() || (progress && !progress(result.bytes))) {
            result.failure = "stopped";
            return result;
        }
    }
    result.ok = true;
    return result;
}

FileTransferResult MemoryFs::upload(OpContext& ctx, const std::string& localPath,
                                    const std::string& remotePath, bool resume,
                                    std::int64_t remoteSize, const TransferProgressFn& progress) {
    FileTransferResult result;
    // Only the last part of remotePath is kept and resolved against the current folder.
    const std::string key = resolve(lastPart(remotePath));
    std::ifstream in(localPath, std::ios::binary);
    if (!in || refused_.count(key)) {
        ctx.report.errorBox(in ? "Cannot write '" + key + "': Access denied."
                               : "Cannot find '" + localPath + "'");
        ctx.cancel.request();
        return result;
    }
    const std::string data{std::istreambuf_iterator<char>(in), {}};
    Node& node = nodes_[key];
    node.folder = false;
    // Every upload stamps the current time, so keeping another time takes a later setModifiedTime.
    node.modified = std::time(nullptr);
    // Resume keeps no more than the local size: remoteSize 5000 with 3000 local bytes gives offset
    // 3000. The node's data is cut to the offset before appending.
    result.offset = resume ? std::min<std::int64_t>(remoteSize, data.size()) : 0;
    node.data.resize(static_cast<std::size_t>(result.offset));
    for (auto at = static_cast<std::size_t>(result.offset); at < data.size();) {
        const std::size_t len = std::min(kBlock, data.size() - at);
        node.data.append(data, at, len);
        at += len;
        result.bytes += len;
        if (ctx.cancel.requested() || (progress && !progress(result.bytes))) {
            result.failure = "stopped";
            return result;
        }
    }
    result.ok = true;
    return result;
}

FsResult MemoryFs::makeFolder(OpContext&, const std::string& path) {
    const std::string key = resolve(path);
    const Node* parent = find(parentOf(key));
    // Unlike folder(), missing parents are not made, and an existing item is refused.
    if (has(key) || !parent || !parent->folder || refused_.count(key))
        return refusal("cannot make " + key);
    nodes_[key].folder = true;
    return {true, {}};
}

RenameResult MemoryFs::rename(OpContext&, const std::string& from, const std::string& to) {
    const std::string source = resolve(from);
    const std::string target = resolve(to);
    if (!has(source) || refused_.count(source))
        return {false, true, "no such item: " + source};
    if (isFolder(target))
        return {false, false, "a folder is in the way: " + target};
    // Moved nodes are gathered in a separate map and inserted afterwards, so the scan never meets
    // keys it has just written.
    std::map<std::string, Node> moved;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        // The test uses source + "/" so that moving "/a" takes "/a/x" but not "/ab". "/a" to "/b"
        // turns "/a/x" into "/b/x".
        if (it->first == source || it->first.rfind(source + "/", 0) == 0) {
            moved[target + it->first.substr(source.size())] = std::move(it->second);
            it = nodes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, node] : moved)
        nodes_[key] = std::move(node);
    return {true, false, {}};
}

FsResult MemoryFs::deleteFile(OpContext&, const std::string& path) {
    const std::string key = resolve(path);
    const Node* n = find(key);
    // Refuses a missing item, a folder or a refused path.
    if (!n || n->folder || refused_.count(key))
        return refusal("cannot delete " + key);
    nodes_.erase(key);
    return {true, {}};
}

FsResult MemoryFs::deleteFolder(OpContext&, const std::string& path) {
    const std::string key = resolve(path);
    const Node* n = find(key);
    // The root and non-empty folders are refused, so a tree must be removed from the deepest level
    // up.
    if (!n || !n->folder || key == "/" || !children(key).empty() || refused_.count(key))
        return refusal("cannot remove " + key);
    nodes_.erase(key);
    return {true, {}};
}

FsResult MemoryFs::changeMode(OpContext&, const std::string& path, const std::string& mode) {
    const auto it = nodes_.find(resolve(path));
    if (it == nodes_.end())
        return refusal("no such item");
    // The mode is only stored; listings always show the fixed permissions from rowOf.
    it->second.mode = mode;
    return {true, {}};
}

ItemFacts MemoryFs::facts(OpContext&, const std::string& path, unsigned wanted) {
    ItemFacts facts;
    const Node* n = find(resolve(path));
    // A missing item gives default facts, and otherwise only the fields asked for in wanted are
    // filled.
    if (!n)
        return facts;
    if (wanted & kFactSize)
        facts.size = static_cast<std::int64_t>(n->data.size());
    if (wanted & kFactModified)
        facts.modified = n->modified;
    return facts;
}

FsResult MemoryFs::setModifiedTime(OpContext&, const std::string& path, std::int64_t seconds) {
    const auto it = nodes_.find(resolve(path));
    if (it == nodes_.end())
        return refusal("no such item");
    it->second.modified = seconds;
    return {true, {}};
}

std::optional<Reply> MemoryFs::rawCommand(OpContext&, const std::string&) {
    // No raw commands are served; every one gets no reply.
    return std::nullopt;
}

void MemoryFs::keepAlive(OpContext&, const std::string&) {}

} // namespace testsupport
