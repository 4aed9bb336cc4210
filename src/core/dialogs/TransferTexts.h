#pragma once
// The words of the copy/move windows, made from the facts the engine measured.

#include "core/engine/SessionEvents.h"

#include <string>

namespace tandrel {

struct TtransferProgress {
    std::string captionText, actionText;
    std::string fromText, toText;
    std::string receivedText, sentText, speedText, remainingText;
    std::string statusText;
    int overallPercent = 0;
    int filePercent = 0;
};

// "first 10 characters" + marker + "last 36 characters" for paths longer than 45.
std::string shortenTransferPath(const std::string& path, const std::string& marker);
// "Estimating size of " + the folder, cut to its last 25 characters behind `marker`.
std::string estimatingText(const std::string& folder, const std::string& marker);

// The bottom line alone: the only text an update of the status shows.
std::string transferStatusText(const TransferFacts& f);
TtransferProgress transferTexts(const TransferFacts& f);

// The status line of the server-to-server window.
std::string fxpStageText(FxpProgress::Stage stage);

} // namespace tandrel
