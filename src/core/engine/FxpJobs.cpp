/*
 * Builds the files of a server-to-server copy from the paths a drag named, and turns what the
 * target session wrote into the master's block into the PORT argument for the source server. The
 * two functions share no state.
 */
#include "core/engine/FxpJobs.h"

#include "core/engine/PassiveReply.h"

namespace tandrel {

std::vector<FxpJob> fxpJobsFor(const std::vector<std::string>& items, const std::string& base) {
    std::vector<FxpJob> jobs;
    for (std::string path : items) {
        // A relative item is joined to `base`: with base "/pub/" the item "a/b.txt" becomes
        // "/pub/a/b.txt".
        if (!path.empty() && path.front() != '/')
            path = base + path;
        // Trailing slashes go, so "/pub/dir/" names "dir"; the loop stops at one character, so "/"
        // stays "/".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto slash = path.rfind('/');
        // The root "/" has nothing after its slash, and an empty item has no slash, so neither
        // makes a job.
        if (slash == std::string::npos || slash + 1 >= path.size())
            continue;
        FxpJob job;
        job.name = path.substr(slash + 1);
        job.from = path.substr(0, slash + 1);
        // A folder below `base` keeps its part below it: "/pub/a/" under "/pub/" gives to "a/".
        // Any other folder leaves `to` as "", the target's own folder.
        if (job.from.size() >= base.size() && job.from.compare(0, base.size(), base) == 0)
            job.to = job.from.substr(base.size());
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::optional<std::string> fxpAddressFromBlock(const std::string& block,
                                               const std::string& writtenPath) {
    // A block still holding the written path was never given an address.
    if (block == writtenPath)
        return std::nullopt;
    // The parentheses let the block parse like the address in a PASV reply.
    const auto address = parsePasvReply("(" + block + ")");
    if (!address)
        return std::nullopt;
    // The numbers as the source server is to read them, whatever blanks the block had.
    std::string h = address->host;
    for (char& c : h)
        if (c == '.')
            c = ',';
    // The port goes out as high and low byte: 5001 gives "19,137".
    return h + "," + std::to_string(address->port / 256) + "," +
           std::to_string(address->port % 256);
}

} // namespace tandrel
