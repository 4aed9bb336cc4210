#include "shared/Trace.h"

#include <ctime>
#include <time.h>

namespace tandrel {

Trace& Trace::instance() {
    static Trace trace;
    return trace;
}

namespace {

// The thread's own copy of the current time stamp, valid until its next call.
std::string_view currentStamp() {
    // A listing traces two lines per entry, hundreds of thousands in a big folder, nearly all
    // within the same second: the text is made once per second and thread, not per line, and
    // the second is read from the coarse clock, a few times cheaper than the exact one and at
    // most a clock tick (a few milliseconds) behind it, nothing to a stamp in whole seconds.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    thread_local std::time_t last = -1;
    thread_local char buf[32];
    thread_local std::size_t length = 0;
    if (now.tv_sec != last) {
        std::tm tm{};
        localtime_r(&now.tv_sec, &tm);
        length = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        last = now.tv_sec;
    }
    return {buf, length};
}

thread_local Trace::Capture* tCapture = nullptr;

} // namespace

Trace::Capture::Capture(std::vector<Line>& into) : into_(into), outer_(tCapture) {
    tCapture = this;
}

Trace::Capture::~Capture() {
    tCapture = outer_;
}

void Trace::Capture::put(std::string_view head, std::string_view tail) {
    std::string text;
    text.reserve(head.size() + tail.size());
    text.append(head).append(tail);
    into_.push_back({at_, std::move(text)});
}

std::string Trace::timestamp() {
    return std::string(currentStamp());
}

void Trace::add(std::string_view text, std::string_view transferLine) {
    if (tCapture && !text.empty()) {
        tCapture->put(text);
        text = {};
    }
    std::string_view stamp;
    if (!text.empty())
        stamp = currentStamp();
    std::shared_ptr<const LineSink> sink;
    {
        std::lock_guard guard(lock_);
        if (!text.empty())
            putDebug(stamp, text, {});
        if (!transferLine.empty()) {
            transfer_.emplace_back(transferLine);
            if (transfer_.size() > kMaxTransferLines)
                transfer_.pop_front();
            sink = transferSink_;
        }
    }
    if (sink)
        (*sink)(std::string(transferLine));
}

void Trace::addDebug(std::string_view head, std::string_view tail) {
    if (tCapture) {
        tCapture->put(head, tail);
        return;
    }
    const std::string_view stamp = currentStamp();
    std::lock_guard guard(lock_);
    putDebug(stamp, head, tail);
}

void Trace::addDebug(std::string_view head, std::string_view tail, std::string_view next) {
    if (tCapture) {
        tCapture->put(head, tail);
        tCapture->put(next);
        return;
    }
    const std::string_view stamp = currentStamp();
    std::lock_guard guard(lock_);
    putDebug(stamp, head, tail);
    putDebug(stamp, next, {});
}

void Trace::addDebugLines(const std::vector<DebugLine>& lines) {
    if (tCapture) {
        for (const DebugLine& line : lines)
            tCapture->put(line.head, line.tail);
        return;
    }
    const std::size_t from = lines.size() > kMaxDebugLines ? lines.size() - kMaxDebugLines : 0;
    const std::string_view stamp = currentStamp();
    std::lock_guard guard(lock_);
    for (std::size_t i = from; i < lines.size(); ++i)
        putDebug(stamp, lines[i].head, lines[i].tail);
}

void Trace::putDebug(std::string_view stamp, std::string_view head, std::string_view tail) {
    std::string* line;
    if (debug_.size() < kMaxDebugLines) {
        line = &debug_.emplace_back();
    } else {
        line = &debug_[debugNext_];
        debugNext_ = (debugNext_ + 1) % kMaxDebugLines;
    }
    line->reserve(stamp.size() + 1 + head.size() + tail.size());
    line->assign(stamp).append(1, ' ').append(head).append(tail);
}

void Trace::setTransferSink(LineSink sink) {
    auto shared = sink ? std::make_shared<const LineSink>(std::move(sink)) : nullptr;
    std::lock_guard guard(lock_);
    transferSink_ = std::move(shared);
}

std::vector<std::string> Trace::debugLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    lines.reserve(debug_.size());
    const auto oldest = debug_.begin() + static_cast<std::ptrdiff_t>(debugNext_);
    lines.insert(lines.end(), oldest, debug_.end());
    lines.insert(lines.end(), debug_.begin(), oldest);
    return lines;
}

std::vector<std::string> Trace::transferLines() const {
    std::lock_guard guard(lock_);
    return {transfer_.begin(), transfer_.end()};
}

void Trace::clear() {
    std::lock_guard guard(lock_);
    debug_.clear();
    debugNext_ = 0;
    transfer_.clear();
}

} // namespace tandrel
