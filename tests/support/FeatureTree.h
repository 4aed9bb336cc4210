#pragma once
// A remote tree the feature tests can fill, fault and inspect, behind whichever RemoteFs serves
// it: the same cases (tests/support/FeatureCases.h) run over a file system in memory and over
// a real SFTP server.

#include "core/engine/RemoteFs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FeatureTree {
public:
    // 2024-03-01 12:00:00 UTC: every item made without a time of its own has this one.
    static constexpr std::int64_t kDefaultTime = 1709294400;

    virtual ~FeatureTree() = default;
    // Why the tree cannot be had here (no root for the server's account, ...); empty if it can.
    virtual std::string skipReason() const { return {}; }
    virtual tandrel::RemoteFs& fs() = 0;
    // The server's name for a path of the tree ("/docs/a.txt").
    virtual std::string path(const std::string& inTree) const = 0;
    // The bytes between two progress calls of a download.
    virtual std::size_t block() const = 0;

    // Paths of the tree; missing parent folders are made.
    virtual void file(const std::string& path, const std::string& content,
                      std::int64_t modified = kDefaultTime) = 0;
    virtual void folder(const std::string& path) = 0;
    virtual bool has(const std::string& path) const = 0;
    virtual bool isFolder(const std::string& path) const = 0;
    virtual std::string content(const std::string& path) const = 0;
    virtual std::int64_t modified(const std::string& path) const = 0;
    // Every path below the tree's root, sorted.
    virtual std::vector<std::string> paths() const = 0;

    // Faults: deleting `path` is refused; a download requests cancel, as the user's Cancel
    // would, once this many bytes of it have arrived (0: never).
    virtual void refuseDelete(const std::string& path) = 0;
    virtual void cancelDownloadsAfter(std::uint64_t bytes) = 0;
};

using FeatureTreeMaker = std::unique_ptr<FeatureTree> (*)();

} // namespace testsupport
