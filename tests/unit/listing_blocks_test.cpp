// A LIST reply parsed by a helper thread in blocks must leave what one builder leaves: the same
// rows in the same order, the same total, the same trace lines, and the same answers to stop.

#include "core/engine/ListingBlocks.h"
#include "shared/Trace.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tandrel;

namespace {

constexpr int kYear = 2024;

// Usual entries of both layouts, with now and then a line that is no entry or that has
// something to say about itself, so every block holds some of each.
std::vector<std::string> replyLines(int count) {
    const std::vector<std::string> odd = {
        "total 4711",
        "-rw-r--r--   1 ftp",
        "-rw-r--r--   1 ftp      ftp          12z4 Jun  1 08:00 size with a letter",
        "drwxr-xr-x   9 ftp      ftp          4096 Jun  1 08:00 ..",
        "lrwxrwxrwx   1 ftp      ftp             4 Jun  1 08:00 latest -> v2.1",
        "11-30-99  11:59PM                 4711 old.txt",
        "-rw-r--r--   1 ftp      ftp             1 Jun  1 08:00 " + std::string(3000, 'z'),
        std::string("-rw-r--r--   1 ftp      ftp             5 Jun  1 08:00 nul\0byte", 63),
    };
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        if (i % 97 == 0)
            lines.push_back(odd[static_cast<std::size_t>(i / 97) % odd.size()]);
        else if (i % 11 == 0)
            lines.push_back("drwxr-xr-x   2 user     group        4096 Feb  2  2021 Dir" +
                            std::to_string(i));
        else
            lines.push_back("-rw-r--r--   1 user     group    " + std::to_string(i * 37) +
                            " Jan 12 10:30 file" + std::to_string(i % 5000) + ".txt");
    }
    return lines;
}

std::vector<std::string> tracedLines() {
    std::vector<std::string> out;
    for (const std::string& line : Trace::instance().debugLines())
        out.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1)); // no stamp
    return out;
}

void expectSameListing(const Listing& got, const Listing& want, const std::string& what) {
    ASSERT_EQ(got.count(), want.count()) << what;
    for (int r = 0; r < got.count(); ++r) {
        const ListingRow& a = got.row(r);
        const ListingRow& b = want.row(r);
        ASSERT_EQ(a.name, b.name) << what << " row " << r;
        ASSERT_EQ(a.linkTarget, b.linkTarget) << what << " row " << r;
        ASSERT_EQ(a.size, b.size) << what << " row " << r;
        ASSERT_EQ(permissionsText(a), permissionsText(b)) << what << " row " << r;
        ASSERT_EQ(listingDateText(a.time), listingDateText(b.time)) << what << " row " << r;
    }
    EXPECT_EQ(got.totalSize(), want.totalSize()) << what;
    EXPECT_EQ(got.folderCount(), want.folderCount()) << what;
    EXPECT_EQ(got.getDirListID("FILE17.TXT"), want.getDirListID("file17.txt")) << what;
}

} // namespace

// Block sizes from a line each (a block per line, the helper always behind) to one block for
// everything (no helper); replies shorter and longer than the trace keeps, so that blocks also
// drop their text while the helper works.
TEST(ListingBlocks, RowsAndTraceAreThoseOfOneBuilder) {
    const struct {
        int lines;
        std::size_t blockBytes;
    } cases[] = {
        {40, ListingBlocks::kBlockBytes}, {40, 1},      {3000, 1},
        {30000, 200},                     {30000, 4096}, {30000, ListingBlocks::kBlockBytes},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = replyLines(c.lines);
        for (const LineTrace trace : {LineTrace::On, LineTrace::Off}) {
            const std::string what = std::to_string(c.lines) + " lines, blocks of " +
                                     std::to_string(c.blockBytes) + ", trace " +
                                     (trace == LineTrace::On ? "on" : "off");
            Trace::instance().clear();
            ListingBuilder builder(kYear, trace);
            for (const std::string& line : lines)
                builder.addLine(line);
            const Listing want = builder.finish();
            const std::vector<std::string> wantTrace = tracedLines();

            Trace::instance().clear();
            ListingBlocks blocks(kYear, trace, c.blockBytes);
            for (const std::string& line : lines)
                blocks.addLine(line);
            const Listing got = blocks.finish();
            ASSERT_EQ(tracedLines(), wantTrace) << what;
            expectSameListing(got, want, what);
        }
    }
}

TEST(ListingBlocks, StopIsAskedPerGroupAsByOneBuilder) {
    const std::vector<std::string> lines = replyLines(2000);
    for (int stopFrom : {1, 2, 3}) {
        int askedOne = 0;
        ListingBuilder builder(kYear, LineTrace::Off);
        for (const std::string& line : lines)
            builder.addLine(line);
        const Listing want = builder.finish([&] { return ++askedOne >= stopFrom; });

        int askedBlocks = 0;
        ListingBlocks blocks(kYear, LineTrace::Off, 512);
        for (const std::string& line : lines)
            blocks.addLine(line);
        const Listing got = blocks.finish([&] { return ++askedBlocks >= stopFrom; });
        EXPECT_EQ(askedBlocks, askedOne) << stopFrom;
        expectSameListing(got, want, "stop from question " + std::to_string(stopFrom));
    }
}

// A listing whose data connection broke is dropped unfinished, with the helper at work.
TEST(ListingBlocks, DroppedUnfinishedWithTheHelperBusy) {
    const std::vector<std::string> lines = replyLines(4000);
    for (int run = 0; run < 10; ++run) {
        ListingBlocks blocks(kYear, LineTrace::On, 256);
        for (std::size_t i = 0; i < lines.size() / 10 * static_cast<std::size_t>(run); ++i)
            blocks.addLine(lines[i]);
    }
}
