#pragma once
// The session's in-memory trace: a bounded debug trace that the error report saves and the log
// of transferred files. Every thread writes to it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class Trace {
public:
    static constexpr std::size_t kMaxDebugLines = 10000;
    // The transfer list is bounded too: a server that talks without end must not fill the
    // memory. The log files, when on, keep everything.
    static constexpr std::size_t kMaxTransferLines = 100000;

    static Trace& instance();

    // Adds each non-empty argument to its list; the debug line gets the time stamp in front.
    void add(std::string_view text, std::string_view transferLine = {});
    // A debug line made of two parts, without joining them first: for lines traced by the
    // hundred thousand (a big listing traces every line it parses).
    void addDebug(std::string_view head, std::string_view tail);
    // That line and then the line `next`, as two calls would add them but under one lock.
    void addDebug(std::string_view head, std::string_view tail, std::string_view next);

    // One debug line in two parts.
    struct DebugLine {
        std::string_view head, tail;
    };
    // Lines whose tracing was put off, in their order, under one lock and with one stamp.
    // Only the last kMaxDebugLines could stay, so only those are written.
    void addDebugLines(const std::vector<DebugLine>& lines);

    // While one lives, the debug lines its thread adds go to `into`, each with the number last
    // given to at(), instead of to the trace: work done beside the thread that owns it can hand
    // its lines over later, in their order. Transfer lines go to the trace as ever.
    class Capture {
    public:
        struct Line {
            std::uint32_t at;
            std::string text;
        };
        explicit Capture(std::vector<Line>& into);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        void at(std::uint32_t n) { at_ = n; }

    private:
        friend class Trace;
        void put(std::string_view head, std::string_view tail = {});
        std::vector<Line>& into_;
        std::uint32_t at_ = 0;
        Capture* outer_;
    };

    // Called with each transfer-log line as it is added (the user's transfer log file), on the
    // adding thread and outside the trace's lock, so the sink may write a file or trace. An
    // empty function removes it.
    using LineSink = std::function<void(const std::string& line)>;
    void setTransferSink(LineSink sink);

    std::vector<std::string> debugLines() const;
    std::vector<std::string> transferLines() const;
    void clear();

    // Local time as "2004-05-06 13:07:09".
    static std::string timestamp();

private:
    // Under lock_. Once full, a new line overwrites the oldest in its own string, so the
    // steady state allocates nothing.
    void putDebug(std::string_view stamp, std::string_view head, std::string_view tail);

    mutable std::mutex lock_;
    std::vector<std::string> debug_; // a ring of at most kMaxDebugLines lines
    std::size_t debugNext_ = 0;      // where the next line goes once the ring is full
    std::deque<std::string> transfer_;
    std::shared_ptr<const LineSink> transferSink_;
};

// The window's and the engine's trace routine: both write the same store.
inline void debugTrace(std::string_view text, std::string_view transferLine = {}) {
    Trace::instance().add(text, transferLine);
}

} // namespace tandrel
