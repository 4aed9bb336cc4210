// The words of the copy/move window, made from the facts the engine posts.
#include "core/dialogs/TransferTexts.h"

#include <gtest/gtest.h>
#include <utility>

using namespace tandrel;

namespace {

// The cases show a 25-character folder kept whole, while longer ones lose their leading folders
// and get the marker in front instead.
TEST(TransferTexts, EstimatingAndShortenedPaths) {
    struct Case {
        std::string folder, estimating;
    } estimating[] = {
        {"/pub/", "Estimating size of /pub/"},
        {"/123456789012345678901234", "Estimating size of /123456789012345678901234"},
        {"/a/1234567890123456789012345", "Estimating size of ../1234567890123456789012345"},
        {"/pub/releases/debian/iso/12.5/", "Estimating size of ../releases/debian/iso/12.5/"},
    };
    for (const auto& c : estimating)
        EXPECT_EQ(estimatingText(c.folder, "../"), c.estimating) << c.folder;

    // The expected texts keep the first 10 and the last 36 characters of a long path and put the
    // marker between them; the 56-character path becomes 10 + 8 + 36 = 54 characters, and a short
    // path is left as it is.
    const std::string longPath = "/home/someone/a/rather/deep/folder/of/downloads/file.bin";
    EXPECT_EQ(shortenTransferPath("/short/file.bin", "..../..."), "/short/file.bin");
    EXPECT_EQ(shortenTransferPath(longPath, "..../..."),
              "/home/some..../...er/deep/folder/of/downloads/file.bin");
}

// The remote path is shortened with ".../..." and the local one with "..../...", so the same
// 10-plus-36 rule gives a different marker depending on which side is which.
const std::string kRemote = "/pub/releases/debian/iso/debian-12.4.0-amd64-netinst.iso";
const std::string kLocal = "/home/someone/a/rather/deep/folder/of/downloads/file.bin";
const std::string kRemoteShown = "/pub/relea.../.../iso/debian-12.4.0-amd64-netinst.iso";
const std::string kLocalShown = "/home/some..../...er/deep/folder/of/downloads/file.bin";

// A total of 5 MiB, which the texts show as "5.00 Mb".
TransferFacts facts(bool upload, bool started) {
    TransferFacts f;
    f.upload = upload;
    f.started = started;
    f.totalBytes = 5 * 1024 * 1024;
    return f;
}

TEST(TransferTexts, EveryTextFromTheFacts) {
    struct Case {
        const char* what;
        TransferFacts f;
        TtransferProgress want;
    };
    std::vector<Case> cases;

    // Before the first block a download shows what it will fetch, an upload counts from zero.
    cases.push_back({"download, nothing moved", facts(false, false),
                     {"0% Downloading...", "Downloading...", "", "", "", "", "", "5.00 Mb", "", 0,
                      0}});
    // Before any block an upload shows 0 received, 0 sent and 0 remaining, not its total size.
    cases.push_back({"upload, nothing moved", facts(true, false),
                     {"0% Uploading...", "Uploading...", "", "", "0", "0", "", "0", "", 0, 0}});

    TransferFacts down = facts(false, true);
    down.from = kRemote;
    down.to = kLocal;
    // 2 MiB of 5 MiB are done, so 3 MiB remain for 1 file; 1536 bytes per second reads "1.50
    // Kb/s"; 3725 seconds is 3600 + 120 + 5, so 1 hour, 2 minutes, 5 seconds.
    down.doneBytes = 2 * 1024 * 1024;
    down.filesLeft = 1;
    down.bytesPerSecond = 1536.0;
    down.status = TransferFacts::Status::TimeLeft;
    down.secondsLeft = 3725;
    down.overallPercent = 40;
    down.filePercent = 62;
    cases.push_back({"download under way", down,
                     {"40% Downloading...", "Downloading...", kRemoteShown, kLocalShown,
                      "2.00 Mb", "0 bytes", "1.50 Kb/s", "3.00 Mb (1 file)",
                      "1 hour, 2 minutes, 5 seconds", 40, 62}});

    // Remote and local swap places, and keep their own markers; more done than counted
    // (a file grew) leaves nothing remaining rather than a negative size.
    TransferFacts up = facts(true, true);
    up.from = kLocal;
    up.to = kRemote;
    // 6 MiB done against a 5 MiB total: the remaining size is clamped to "0 bytes", while the sent
    // field shows the full 6.00 Mb.
    up.doneBytes = 6 * 1024 * 1024;
    up.filesLeft = 3;
    up.overallPercent = 100;
    up.filePercent = 100;
    cases.push_back({"upload past its total", up,
                     {"100% Uploading...", "Uploading...", kLocalShown, kRemoteShown, "0 bytes",
                      "6.00 Mb", "", "0 bytes (3 files)", "", 100, 100}});

    // SCOPED_TRACE names the failing case, and each field is compared on its own so that one
    // mismatch does not hide the others.
    for (const Case& c : cases) {
        const TtransferProgress got = transferTexts(c.f);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(got.captionText, c.want.captionText);
        EXPECT_EQ(got.actionText, c.want.actionText);
        EXPECT_EQ(got.fromText, c.want.fromText);
        EXPECT_EQ(got.toText, c.want.toText);
        EXPECT_EQ(got.receivedText, c.want.receivedText);
        EXPECT_EQ(got.sentText, c.want.sentText);
        EXPECT_EQ(got.speedText, c.want.speedText);
        EXPECT_EQ(got.remainingText, c.want.remainingText);
        EXPECT_EQ(got.statusText, c.want.statusText);
        EXPECT_EQ(got.overallPercent, c.want.overallPercent);
        EXPECT_EQ(got.filePercent, c.want.filePercent);
    }
}

TEST(TransferTexts, TheBottomLine) {
    TransferFacts f;
    // Default facts, with no status set, give an empty bottom line.
    EXPECT_EQ(transferStatusText(f), "");
    f.status = TransferFacts::Status::Estimating;
    f.estimatingFolder = "/mirror/pub/releases/debian/iso1/";
    // The 33-character folder loses its leading "/mirror" and gets the marker in front, as in
    // estimatingText.
    EXPECT_EQ(transferStatusText(f), "Estimating size of ../pub/releases/debian/iso1/");
    EXPECT_EQ(transferTexts(f).statusText, transferStatusText(f));
    f.status = TransferFacts::Status::TimeLeft;
    f.secondsLeft = 34;
    // 34 seconds shows no hour or minute parts, since both are zero.
    EXPECT_EQ(transferStatusText(f), "34 seconds");
}

// The None stage shows no text; each of the other stages has its own word.
TEST(TransferTexts, ServerToServerStages) {
    const std::pair<FxpProgress::Stage, const char*> stages[] = {
        {FxpProgress::Stage::None, ""},
        {FxpProgress::Stage::Initializing, "Initializing..."},
        {FxpProgress::Stage::SettingUp, "Setting up..."},
        {FxpProgress::Stage::Transferring, "Transferring..."},
    };
    for (const auto& [stage, text] : stages)
        EXPECT_EQ(fxpStageText(stage), text);
}

} // namespace
