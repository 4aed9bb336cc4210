// The pure parts of the engine's defences: a reply assembled within its bounds, listing data
// cut into capped lines however it arrives, and sizes that add up without wrapping.
#include "core/engine/EngineUtil.h"
#include "core/engine/ListingLines.h"
#include "core/engine/ReplyReader.h"
#include "core/engine/TransferProgress.h"
#include "core/engine/TransferQueue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace tandrel;

namespace {

using State = ReplyReader::State;

TEST(ReplyReader, EndsAtTheLastLineOrAtItsBounds) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        State state;
        int code;
        std::size_t kept;
    };
    const std::string fat(300, 'x');
    // Bounds are 8 lines and 1000 bytes. Nine "220-x" lines exceed the line bound at the ninth,
    // keeping 8. Each fat line is 304 bytes, so three make 912 and the fourth would pass 1000,
    // keeping 3. A line starting with a space or a code without its space ends nothing. A
    // bounded-out reply has code 0.
    const Case cases[] = {
        {"one line", {"200 OK"}, State::Complete, 200, 1},
        {"multi-line", {"220-Hello", "220-more", "220 Ready"}, State::Complete, 220, 3},
        {"a continuation that looks like a code", {"211-Features", " 211 x", "211 End"},
         State::Complete, 211, 3},
        {"a code without its space is no end", {"2201", "220"}, State::More, 0, 2},
        {"an empty line ends an unframed reply", {"garbage", ""}, State::Complete, 0, 2},
        {"the line bound", std::vector<std::string>(9, "220-x"), State::TooLarge, 0, 8},
        {"the byte bound", {"220-" + fat, "220-" + fat, "220-" + fat, "220-" + fat, "220 end"},
         State::TooLarge, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyReader reader({8, 1000});
        // Starting at More, an empty list of lines would read as unfinished.
        State state = State::More;
        for (const auto& line : c.lines)
            state = reader.add(line);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(reader.reply().code, c.code);
        EXPECT_EQ(reader.lineCount(), c.kept);
    }
}

// Feeds the bytes in pieces of block bytes, the last one shorter, then finish passes on an
// unterminated tail such as "last".
std::vector<std::string> cut(const std::string& bytes, std::size_t block, std::size_t cap,
                             std::size_t* overlong = nullptr) {
    std::vector<std::string> out;
    ListingLines lines([&](std::string_view l) { out.emplace_back(l); }, cap);
    for (std::size_t at = 0; at < bytes.size(); at += block)
        lines.feed(bytes.data() + at, std::min(block, bytes.size() - at));
    lines.finish();
    if (overlong)
        *overlong = lines.overlong();
    return out;
}

TEST(ListingLines, CutsTheSameLinesWhateverTheBlocks) {
    // The bare "\r\n" line gives nothing, and the 40 x's pass the cap of 16, so they are dropped
    // and counted once as overlong.
    const std::string data = "a\r\nbb\n\r\nccc\r\n" + std::string(40, 'x') + "\r\nlast";
    // Block sizes of 1, 2, 3 and 7 split CR from LF and lines at different points; 1000 feeds
    // everything at once.
    for (std::size_t block : {1, 2, 3, 7, 1000}) {
        SCOPED_TRACE(block);
        std::size_t overlong = 0;
        EXPECT_EQ(cut(data, block, 16, &overlong),
                  (std::vector<std::string>{"a", "bb", "ccc", "last"}));
        EXPECT_EQ(overlong, 1u);
    }
    // Exactly at the cap, with its CR, is still a line.
    EXPECT_EQ(cut(std::string(16, 'y') + "\r\nz", 5, 16),
              (std::vector<std::string>{std::string(16, 'y'), "z"}));
    // An endless line costs no more than the cap, and the next line is read again.
    EXPECT_EQ(cut(std::string(1 << 20, 'q') + "\nafter\n", 4096, 64),
              (std::vector<std::string>{"after"}));
}

TEST(Sizes, SumsSaturateInsteadOfWrapping) {
    // (INT64_MAX / 2 + 1) * 2 is INT64_MAX + 1, so the second sum would wrap as well. With -5 + 7
    // the result is 7, not 2.
    EXPECT_EQ(saturatingAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(saturatingAdd(INT64_MAX / 2 + 1, INT64_MAX / 2 + 1), INT64_MAX);
    EXPECT_EQ(saturatingAdd(-5, 7), 7);
    EXPECT_EQ(saturatingAdd(2, 3), 5);

    TransferQueue queue;
    for (int i = 0; i < 3; ++i) {
        QueueRow row;
        row.name = "huge" + std::to_string(i);
        // Any two of these sizes together pass INT64_MAX.
        row.size = INT64_MAX - 10;
        queue.intoQueue(row);
    }
    queue.mark(0);
    queue.mark(1);
    // Three rows of INT64_MAX - 10 saturate the total instead of wrapping to a negative number.
    EXPECT_EQ(queue.getTotalQueueSize(), INT64_MAX);
    EXPECT_EQ(queue.totalQueueDone(), INT64_MAX);

    // Progress over such a queue stays within its bounds.
    ProgressTracker progress;
    progress.startCommand(false, queue.getTotalQueueSize(), 0);
    // The file size and the amount done are both near INT64_MAX, so any percentage worked out by
    // plain multiplication would overflow.
    progress.startFile("a", "b", INT64_MAX - 10, INT64_MAX - 20);
    progress.onWork(1000, queue.totalQueueDone(), 1, 5000, 0, nullptr);
    // A percentage between 0 and 100 shows that nothing wrapped.
    EXPECT_GE(progress.facts().filePercent, 0);
    EXPECT_LE(progress.facts().filePercent, 100);
}

} // namespace
