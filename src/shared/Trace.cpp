#include "shared/Trace.h"

#include <chrono>
#include <ctime>

namespace tandrel {

Trace& Trace::instance() {
    static Trace trace;
    return trace;
}

std::string Trace::timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // A listing traces every line it parses, hundreds of thousands in a big folder, nearly all
    // within the same second: the text is made once per second and thread, not per line.
    thread_local std::time_t last = -1;
    thread_local char buf[32];
    if (now != last) {
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        last = now;
    }
    return buf;
}

void Trace::add(std::string_view text, std::string_view transferLine,
                std::string_view messageLine) {
    std::string stamped;
    if (!text.empty())
        stamped = timestamp() + " " + std::string(text);
    std::shared_ptr<const LineSink> sink;
    {
        std::lock_guard guard(lock_);
        if (!text.empty()) {
            debug_.push_back(std::move(stamped));
            while (debug_.size() > kMaxDebugLines)
                debug_.pop_front();
        }
        if (!transferLine.empty()) {
            transfer_.emplace_back(transferLine);
            if (transfer_.size() > kMaxTransferLines)
                transfer_.pop_front();
            sink = transferSink_;
        }
        if (!messageLine.empty()) {
            message_.emplace_back(messageLine);
            if (message_.size() > kMaxMessageLines)
                message_.pop_front();
        }
    }
    if (sink)
        (*sink)(std::string(transferLine));
}

void Trace::setTransferSink(LineSink sink) {
    auto shared = sink ? std::make_shared<const LineSink>(std::move(sink)) : nullptr;
    std::lock_guard guard(lock_);
    transferSink_ = std::move(shared);
}

std::vector<std::string> Trace::debugLines() const {
    std::lock_guard guard(lock_);
    return {debug_.begin(), debug_.end()};
}

std::vector<std::string> Trace::transferLines() const {
    std::lock_guard guard(lock_);
    return {transfer_.begin(), transfer_.end()};
}

std::vector<std::string> Trace::messageLines() const {
    std::lock_guard guard(lock_);
    return {message_.begin(), message_.end()};
}

void Trace::clear() {
    std::lock_guard guard(lock_);
    debug_.clear();
    transfer_.clear();
    message_.clear();
}

} // namespace tandrel
