/*
 * Turns the engine's TransferFacts into display strings. transferTexts fills every field of a
 * TtransferProgress, while transferStatusText builds the bottom line alone, so a status-only
 * update can skip the rest. Long paths get a marker chosen by side: in an upload the source is
 * local and the target remote, in a download the reverse.
 */
#include "core/dialogs/TransferTexts.h"

#include "shared/Formatting.h"

namespace tandrel {

namespace {

// Remote paths and local ones are cut with different markers, so a user can tell them apart.
const char* const kRemoteMarker = ".../...";
const char* const kLocalMarker = "..../...";

} // namespace

std::string shortenTransferPath(const std::string& path, const std::string& marker) {
    if (path.size() <= 45)
        return path;
    // A 60-character remote path becomes its first 10 characters, ".../..." and its last 36
    // characters: 10 + 7 + 36 = 53 characters.
    return path.substr(0, 10) + marker + path.substr(path.size() - 36);
}

std::string estimatingText(const std::string& folder, const std::string& marker) {
    if (folder.size() <= 25)
        return "Estimating size of " + folder;
    // A 40-character folder shows as "Estimating size of " + marker + its last 25 characters.
    return "Estimating size of " + marker + folder.substr(folder.size() - 25);
}

std::string transferStatusText(const TransferFacts& f) {
    switch (f.status) {
    case TransferFacts::Status::Estimating:
        // The estimating line uses its own shorter "../" marker, not the path markers.
        return estimatingText(f.estimatingFolder, "../");
    case TransferFacts::Status::TimeLeft:
        return formatDuration(f.secondsLeft);
    case TransferFacts::Status::None:
        break;
    }
    // Status None gives an empty string, which blanks the bottom line when applied.
    return {};
}

TtransferProgress transferTexts(const TransferFacts& f) {
    TtransferProgress p;
    p.actionText = f.upload ? "Uploading..." : "Downloading...";
    // For example, 42 percent in an upload gives "42% Uploading...".
    p.captionText = std::to_string(f.overallPercent) + "% " + p.actionText;
    p.fromText = shortenTransferPath(f.from, f.upload ? kLocalMarker : kRemoteMarker);
    p.toText = shortenTransferPath(f.to, f.upload ? kRemoteMarker : kLocalMarker);
    if (!f.started) {
        // Nothing has moved yet: an upload counts from zero, a download shows what it will
        // fetch.
        if (f.upload)
            p.remainingText = p.receivedText = p.sentText = "0";
        else
            p.remainingText = formatSize(f.totalBytes);
    } else {
        (f.upload ? p.sentText : p.receivedText) = formatSize(f.doneBytes);
        (f.upload ? p.receivedText : p.sentText) = "0 bytes";
        const std::int64_t remaining = f.totalBytes - f.doneBytes;
        // A negative remainder (done exceeding total) shows as 0. Zero or one file left reads "(n
        // file)", more reads "(n files)".
        p.remainingText = formatSize(remaining < 0 ? 0 : remaining) + " (" +
                          std::to_string(f.filesLeft) + (f.filesLeft < 2 ? " file)" : " files)");
    }
    // Without a measured speed, the speed text stays empty.
    if (f.bytesPerSecond)
        p.speedText = formatSpeed(*f.bytesPerSecond);
    p.statusText = transferStatusText(f);
    p.overallPercent = f.overallPercent;
    p.filePercent = f.filePercent;
    return p;
}

std::string fxpStageText(FxpProgress::Stage stage) {
    switch (stage) {
    case FxpProgress::Stage::Initializing:
        return "Initializing...";
    case FxpProgress::Stage::SettingUp:
        return "Setting up...";
    case FxpProgress::Stage::Transferring:
        return "Transferring...";
    case FxpProgress::Stage::None:
        break;
    }
    // Stage None gives an empty status line.
    return {};
}

} // namespace tandrel
