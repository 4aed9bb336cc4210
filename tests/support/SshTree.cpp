/*
 * Builds a feature tree as a folder in the home of an sshd test account, with a logged-in SFTP
 * session on top of it. Tests fill the tree straight on the local disk, and each item made is
 * handed to the account with own, so the account can change it through SFTP. The inspection
 * methods read the disk without following symlinks. When no server can run here, the constructor
 * stops early and only skip_ is set.
 */
#include "support/SshTree.h"

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace testsupport {

SshTree::SshTree() : skip_(SshServer::skipReason()) {
    // Here root_ stays empty and no server or session is made.
    if (!skip_.empty())
        return;
    server_ = std::make_unique<SshServer>();
    const passwd* account = ::getpwnam(server_->user().c_str());
    if (!account)
        throw std::runtime_error("no account " + server_->user());
    uid_ = account->pw_uid;
    root_ = server_->homePath() + "/tree";
    fs::create_directories(root_);
    // With an empty path the loop chowns root_ itself and stops at once; the home above it is not
    // touched here.
    own("");

    tandrel::SshLogin login;
    login.port = server_->port();
    login.user = server_->user();
    login.keyFolder = server_->keyFolder();
    login.useAgent = false;
    // The known_hosts file holds only this server's line, so the host key is checked against it
    // alone.
    login.knownHostsFile = server_->keyFolder() + "/known_hosts";
    writeFile(login.knownHostsFile, server_->knownHostsLine());
    if (!ssh_.open(login, {}) || !sftp_.start(silent_))
        throw std::runtime_error("cannot log in to the test sshd: " + ssh_.failure() + "\n" +
                                 server_->log());
}

void SshTree::own(const std::string& inTree) const {
    // From the item up to the tree's root: every folder a test made on the way.
    for (fs::path p = root_ + inTree;; p = p.parent_path()) {
        ::lchown(p.c_str(), uid_, static_cast<gid_t>(-1));
        // This ends once p is back at root_: own("/a/b") chowns root_/a/b, then root_/a, then
        // root_.
        if (p.string().size() <= root_.size())
            break;
    }
}

void SshTree::file(const std::string& path, const std::string& content, std::int64_t modified) {
    writeFile(root_ + path, content);
    // Both the access time and the modification time are set to `modified`.
    const utimbuf times{static_cast<std::time_t>(modified), static_cast<std::time_t>(modified)};
    ::utime((root_ + path).c_str(), &times);
    own(path);
}

void SshTree::folder(const std::string& path) {
    fs::create_directories(root_ + path);
    own(path);
}

bool SshTree::has(const std::string& path) const {
    // symlink_status makes a dangling symlink count as present.
    return fs::exists(fs::symlink_status(root_ + path));
}

bool SshTree::isFolder(const std::string& path) const {
    return fs::is_directory(fs::symlink_status(root_ + path));
}

std::string SshTree::content(const std::string& path) const {
    return has(path) ? readFile(root_ + path) : std::string();
}

std::int64_t SshTree::modified(const std::string& path) const {
    struct stat st {};
    // The result is -1 when lstat fails, for example when the item is missing.
    return ::lstat((root_ + path).c_str(), &st) == 0 ? st.st_mtime : -1;
}

std::vector<std::string> SshTree::paths() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        out.push_back(entry.path().string().substr(root_.size()));
    std::sort(out.begin(), out.end());
    return out;
}

void SshTree::refuseDelete(const std::string& path) {
    const fs::path item = root_ + path;
    ::lchown(item.c_str(), 0, 0);
    ::lchown(item.parent_path().c_str(), 0, 0);
    ::chmod(item.parent_path().c_str(), 01777);
}

} // namespace testsupport
