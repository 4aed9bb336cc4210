#pragma once
// The session's in-memory trace: a bounded debug trace that the error report saves, the log
// of transferred files and the log of communication lines. Every thread writes to it.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class Trace {
public:
    static constexpr std::size_t kMaxDebugLines = 10000;

    static Trace& instance();

    // Adds each non-empty argument to its list; the debug line gets the time stamp in front.
    void add(std::string_view text, std::string_view transferLine = {},
             std::string_view messageLine = {});

    std::vector<std::string> debugLines() const;
    std::vector<std::string> transferLines() const;
    std::vector<std::string> messageLines() const;
    void clear();

    // Local time as "2004-05-06 13:07:09".
    static std::string timestamp();

private:
    mutable std::mutex lock_;
    std::deque<std::string> debug_;
    std::vector<std::string> transfer_;
    std::vector<std::string> message_;
};

// The window's and the engine's trace routine: both write the same store.
inline void debugTrace(std::string_view text, std::string_view transferLine = {},
                       std::string_view messageLine = {}) {
    Trace::instance().add(text, transferLine, messageLine);
}

} // namespace tandrel
