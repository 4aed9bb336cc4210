// The engine's features over SFTP, against OpenSSH's sshd on 127.0.0.1: the same cases that
// run over the file system in memory.
#include "support/FeatureCases.h"
#include "support/SshTree.h"

using testsupport::FeaturesOnRemoteFs;

namespace {

std::unique_ptr<testsupport::FeatureTree> makeSshTree() {
    return std::make_unique<testsupport::SshTree>();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Sftp, FeaturesOnRemoteFs, ::testing::Values(&makeSshTree));
