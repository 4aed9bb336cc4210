// The engine's features over a file system held in memory, with no FTP server at all: the
// proof that transfers with folder expansion, walks, delete, synchronisation and search ask
// nothing of the protocol beyond RemoteFs.
#include "support/FeatureCases.h"
#include "support/MemoryFs.h"

using testsupport::FeaturesOnRemoteFs;
using testsupport::FeatureTree;
using testsupport::MemoryFs;

namespace {

// The tree's paths are MemoryFs's own.
class MemoryTree final : public FeatureTree {
public:
    tandrel::RemoteFs& fs() override { return files_; }
    std::string path(const std::string& inTree) const override { return inTree; }
    std::size_t block() const override { return MemoryFs::kBlock; }
    void file(const std::string& path, const std::string& content, std::int64_t modified) override {
        files_.file(path, content, modified);
    }
    void folder(const std::string& path) override { files_.folder(path); }
    bool has(const std::string& path) const override { return files_.has(path); }
    bool isFolder(const std::string& path) const override { return files_.isFolder(path); }
    std::string content(const std::string& path) const override { return files_.content(path); }
    std::int64_t modified(const std::string& path) const override { return files_.modified(path); }
    std::vector<std::string> paths() const override { return files_.paths(); }
    void refuseDelete(const std::string& path) override { files_.refuse(path); }
    void cancelDownloadsAfter(std::uint64_t bytes) override { files_.cancelDownloadsAfter(bytes); }

private:
    MemoryFs files_;
};

std::unique_ptr<FeatureTree> makeMemoryTree() {
    return std::make_unique<MemoryTree>();
}

static_assert(FeatureTree::kDefaultTime == MemoryFs::kDefaultTime);

} // namespace

INSTANTIATE_TEST_SUITE_P(Memory, FeaturesOnRemoteFs, ::testing::Values(&makeMemoryTree));
