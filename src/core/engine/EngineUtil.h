#pragma once
// Small helpers the engine's files share: a monotonic clock in milliseconds, and the parts of
// a "/" separated path.

#include <chrono>
#include <cstdint>
#include <string>

namespace tandrel {

inline std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sizes come from the server and may be anything up to 2^63 - 1: sums of them stop at the
// largest value instead of wrapping round to a negative (which would pass every disk check).
// Negative sizes count as 0.
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    a = a > 0 ? a : 0;
    b = b > 0 ? b : 0;
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

// Everything up to and including the last "/"; empty when there is none.
inline std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Everything after the last "/".
inline std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder's path as the engine keeps it: ending in "/" ("" becomes "/").
inline std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// "Downloaded 1 file." / "Uploaded 3 files."
inline std::string countOfFiles(const char* verb, int n) {
    return std::string(verb) + " " + std::to_string(n) + (n == 1 ? " file." : " files.");
}

} // namespace tandrel
