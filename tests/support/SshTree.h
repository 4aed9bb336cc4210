#pragma once
// A feature tree on a real SFTP server: a folder in the home of an sshd fixture's account,
// filled and inspected on the local disk, served through SftpFs.

#include "core/engine/Reporter.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"
#include "support/FeatureTree.h"
#include "support/SshServer.h"
#include "support/StoppingFs.h"

#include <sys/types.h>

namespace testsupport {

class SshTree final : public FeatureTree {
public:
    SshTree();

    std::string skipReason() const override { return skip_; }
    tandrel::RemoteFs& fs() override { return stopping_; }
    std::string path(const std::string& inTree) const override { return root_ + inTree; }
    std::size_t block() const override { return tandrel::SftpFs::kReadSize; }

    void file(const std::string& path, const std::string& content, std::int64_t modified) override;
    void folder(const std::string& path) override;
    bool has(const std::string& path) const override;
    bool isFolder(const std::string& path) const override;
    std::string content(const std::string& path) const override;
    std::int64_t modified(const std::string& path) const override;
    std::vector<std::string> paths() const override;
    // The item and its folder become root's; the folder is sticky, so the account may still
    // delete its own items there, but not this one.
    void refuseDelete(const std::string& path) override;
    void cancelDownloadsAfter(std::uint64_t bytes) override {
        stopping_.cancelDownloadsAfter(bytes);
    }

private:
    // What the tests make on the disk belongs to the account, from the root of the tree down.
    void own(const std::string& inTree) const;

    std::string skip_;
    std::unique_ptr<SshServer> server_;
    std::string root_;
    uid_t uid_ = 0;
    tandrel::SshSession ssh_;
    tandrel::SftpFs sftp_{ssh_};
    StoppingFs stopping_{sftp_};
    tandrel::SilentReporter silent_;
};

} // namespace testsupport
