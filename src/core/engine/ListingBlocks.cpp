#include "core/engine/ListingBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace tandrel {

struct ListingBlocks::Block {
    std::string text; // the lines, each followed by '\n'
    std::uint32_t lines = 0;
    bool longLines = false; // lines longer than the trace's cap
    std::vector<Trace::Capture::Line> traced; // what the unusual lines traced, by line number
    bool parsed = false;  // under lock_
    bool keepText = true; // under lock_
};

namespace {

// The next line of a block's text, and the start of the one after it. Lines may hold any byte
// but the line feed.
std::string_view nextLine(const char*& at, const char* end) {
    const auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', end - at));
    const std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
    at = lineEnd + 1;
    return line;
}

} // namespace

ListingBlocks::ListingBlocks(int currentYear, LineTrace trace, std::size_t blockBytes)
    : trace_(trace), blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      rows_(currentYear, trace == LineTrace::Off ? LineTrace::Off : LineTrace::Unusual),
      open_(std::make_unique<Block>()) {}

ListingBlocks::~ListingBlocks() {
    stopHelper();
}

void ListingBlocks::addLine(std::string_view line) {
    open_->text.append(line).push_back('\n');
    ++open_->lines;
    open_->longLines |= line.size() > ListingBuilder::kTracedLineCap;
    if (open_->text.size() >= blockBytes_)
        closeBlock();
}

void ListingBlocks::closeBlock() {
    Block* block = open_.get();
    blocks_.push_back(std::move(open_));
    open_ = std::make_unique<Block>();
    open_->text.reserve(blockBytes_ + blockBytes_ / 4);
    forgetOldText();
    if (!helper_.joinable() && !noHelper_) {
        try {
            helper_ = std::thread([this] { helperLoop(); });
        } catch (const std::system_error&) {
            noHelper_ = true;
        }
    }
    if (noHelper_) {
        parse(*block);
        return;
    }
    std::lock_guard guard(lock_);
    queue_.push_back(block);
    wake_.notify_one();
}

// A block's text is kept only to trace its lines at the end. Once the blocks after it hold as
// many lines as the trace keeps, its lines would be pushed out anyway.
void ListingBlocks::forgetOldText() {
    if (trace_ == LineTrace::Off)
        return; // parsed blocks drop their text at once
    std::size_t later = 0;
    for (std::size_t j = blocks_.size(); j-- > firstKept_;) {
        if (later >= Trace::kMaxDebugLines) {
            std::vector<std::string> dropped;
            std::lock_guard guard(lock_);
            for (std::size_t k = firstKept_; k <= j; ++k) {
                Block& block = *blocks_[k];
                block.keepText = false;
                if (block.parsed) {
                    dropped.push_back(std::move(block.text));
                    block.traced = {};
                }
            }
            firstKept_ = j + 1;
            return;
        }
        later += blocks_[j]->lines;
    }
}

// The parse traced each line longer than the trace's cap cut short, in the block's own trace
// lines: the text is kept only for the usual lines, so a long line keeps just its line feed, and
// a hostile reply of endless lines costs its rows, not twice its size.
void ListingBlocks::dropLongLines(Block& block) {
    std::string kept;
    kept.reserve(block.text.size() / 2);
    const char* at = block.text.data();
    const char* end = at + block.text.size();
    for (std::uint32_t n = 0; n < block.lines; ++n) {
        const std::string_view line = nextLine(at, end);
        if (line.size() <= ListingBuilder::kTracedLineCap)
            kept.append(line);
        kept.push_back('\n');
    }
    block.text = std::move(kept);
}

void ListingBlocks::parse(Block& block) {
    {
        Trace::Capture capture(block.traced);
        const char* at = block.text.data();
        const char* end = at + block.text.size();
        for (std::uint32_t n = 0; n < block.lines; ++n) {
            capture.at(n);
            rows_.addLine(nextLine(at, end));
        }
    }
    if (block.longLines && trace_ != LineTrace::Off)
        dropLongLines(block);
    std::string dropped; // freed outside the lock
    std::lock_guard guard(lock_);
    block.parsed = true;
    if (!block.keepText || trace_ == LineTrace::Off) {
        dropped = std::move(block.text);
        if (trace_ != LineTrace::Off)
            block.traced = {};
    }
    parsed_.notify_all();
}

void ListingBlocks::helperLoop() {
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (quit_)
            return;
        Block* block = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            parse(*block);
            lock.lock();
        } catch (...) { // out of memory: the engine thread reports it
            lock.lock();
            failure_ = std::current_exception();
            block->parsed = true;
            parsed_.notify_all();
        }
    }
}

void ListingBlocks::stopHelper() {
    if (!helper_.joinable())
        return;
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    helper_.join();
}

Listing ListingBlocks::finish(const std::function<bool()>& stop) {
    if (open_->lines > 0) {
        Block* last = blocks_.emplace_back(std::exchange(open_, std::make_unique<Block>())).get();
        forgetOldText();
        if (helper_.joinable()) { // its turn comes after the blocks before it
            std::lock_guard guard(lock_);
            queue_.push_back(last);
            wake_.notify_one();
        } else {
            parse(*last);
        }
    }
    {
        std::unique_lock lock(lock_);
        parsed_.wait(lock, [&] { return blocks_.empty() || blocks_.back()->parsed; });
    }
    stopHelper();
    if (failure_)
        std::rethrow_exception(failure_);
    traceKeptLines();
    blocks_.clear();
    firstKept_ = 0;
    return rows_.finish(stop);
}

// The trace lines the blocks would have left one by one, as far back as the trace keeps them.
void ListingBlocks::traceKeptLines() {
    const bool usual = trace_ != LineTrace::Off;
    auto traceLines = [&](const Block& block) {
        std::size_t unusual = 0; // lines with lines of their own
        for (std::size_t i = 0; i < block.traced.size(); ++i)
            unusual += i == 0 || block.traced[i].at != block.traced[i - 1].at;
        return block.traced.size() + (usual ? 2 * (block.lines - unusual) : 0);
    };
    std::size_t from = blocks_.size();
    std::size_t count = 0;
    while (from > firstKept_ && count < Trace::kMaxDebugLines)
        count += traceLines(*blocks_[--from]);
    if (count == 0)
        return;
    std::vector<Trace::DebugLine> lines;
    lines.reserve(count);
    for (std::size_t b = from; b < blocks_.size(); ++b) {
        const Block& block = *blocks_[b];
        auto own = block.traced.begin();
        if (!usual) {
            for (; own != block.traced.end(); ++own)
                lines.push_back({own->text, {}});
            continue;
        }
        const char* at = block.text.data();
        const char* end = at + block.text.size();
        for (std::uint32_t n = 0; n < block.lines; ++n) {
            const std::string_view line = nextLine(at, end);
            if (own == block.traced.end() || own->at != n) {
                lines.push_back({ListingBuilder::kParsedTrace, line});
                lines.push_back({ListingBuilder::kAddedTrace, {}});
            }
            for (; own != block.traced.end() && own->at == n; ++own)
                lines.push_back({own->text, {}});
        }
    }
    Trace::instance().addDebugLines(lines);
}

} // namespace tandrel
