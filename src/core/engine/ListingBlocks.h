#pragma once
// The lines of a LIST reply parsed beside the thread that receives them. A server lists a big
// folder by reading it all first and then sending it in one burst, and parsing the burst took
// longer than receiving it. So the receiving thread only gathers the lines into blocks, and a
// helper thread parses each block, in order, while the next ones still arrive: the listing is
// ready about when its last byte is.
//
// The rows, their order, the total size and the trace lines are the ones a ListingBuilder makes
// of the same lines. Two trace lines per entry would be written by the hundred thousand only
// for the last ten thousand to stay: the blocks keep their text until later blocks hold enough
// lines to push theirs out, and the lines that can stay are traced at the end, in their order.
// A reply that fits in one block starts no thread.

#include "core/engine/ListingParser.h"
#include "shared/Trace.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace tandrel {

class ListingBlocks {
public:
    static constexpr std::size_t kBlockBytes = 128 * 1024;

    explicit ListingBlocks(int currentYear, LineTrace trace = LineTrace::On,
                           std::size_t blockBytes = kBlockBytes);
    // Stops the helper; what was not finished is dropped.
    ~ListingBlocks();
    ListingBlocks(const ListingBlocks&) = delete;
    ListingBlocks& operator=(const ListingBlocks&) = delete;

    // A line without its line end, which holds no line feed; empty lines are the caller's to
    // drop.
    void addLine(std::string_view line);
    // As ListingBuilder::finish: `stop` is asked once before each non-empty group. Once only.
    Listing finish(const std::function<bool()>& stop = {});

private:
    struct Block;
    void closeBlock();
    void forgetOldText();
    void parse(Block& block);
    static void dropLongLines(Block& block);
    void helperLoop();
    void stopHelper();
    void traceKeptLines();

    LineTrace trace_;
    std::size_t blockBytes_;
    ListingBuilder rows_; // filled by the helper while it runs, else by the receiving thread
    std::unique_ptr<Block> open_;                // the block lines are added to
    std::vector<std::unique_ptr<Block>> blocks_; // closed, in the reply's order
    std::size_t firstKept_ = 0; // blocks before this one no longer keep their text
    bool noHelper_ = false;     // no thread could be had: the receiving thread parses

    std::mutex lock_;
    std::condition_variable wake_;   // the helper: a block is queued, or it is to stop
    std::condition_variable parsed_; // the receiving thread: a block is parsed
    std::deque<Block*> queue_;       // under lock_
    bool quit_ = false;              // under lock_
    std::exception_ptr failure_;     // under lock_: what the helper could not parse
    std::thread helper_;
};

} // namespace tandrel
