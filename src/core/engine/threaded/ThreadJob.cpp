/*
 * Builds a job's one-line trace text and cuts a path down to its last part, for display only.
 */
#include "core/engine/threaded/ThreadJob.h"

namespace tandrel {

std::string jobText(const ThreadJob& job) {
    return std::to_string(job.direction) + "|" + job.source + "|" + job.target + "|" +
           std::to_string(job.size);
}

std::string jobFileName(const std::string& path) {
    // No "/" gives the whole path back; a path ending in "/" gives an empty name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace tandrel
