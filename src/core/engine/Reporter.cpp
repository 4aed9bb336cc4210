#include "core/engine/Reporter.h"

#include "core/engine/Reply.h"
#include "shared/Text.h"
#include "shared/Trace.h"

namespace tandrel {

namespace {

void traceLine(const std::string& text) {
    debugTrace("sendMess: " + text);
}

} // namespace

PaneColor Reporter::colorOf(const std::string& line) {
    const std::string code = line.substr(0, 3);
    bool digits = code.size() == 3;
    for (char c : code)
        digits = digits && c >= '0' && c <= '9';
    if (!digits)
        return trimmedText(code).empty() ? PaneColor::Green : PaneColor::Fuchsia;
    switch (std::stoi(code)) {
    case 125:
    case 150:
    case 200:
    case 211:
    case 215:
    case 220:
    case 221:
    case 226:
    case 227:
    case 230:
    case 250:
    case 257:
    case 331:
    case 350:
        return PaneColor::Green;
    case 202:
    case 421:
    case 425:
    case 426:
    case 450:
    case 500:
    case 501:
    case 502:
    case 503:
    case 504:
    case 530:
    case 550:
    case 553:
        return PaneColor::Red;
    default:
        return PaneColor::Fuchsia;
    }
}

void Reporter::reply(const Reply& r) {
    // A copy: a handler of the pane line must not see the reply change under it.
    const auto lines = r.lines;
    for (const auto& line : lines)
        message(line, colorOf(line));
}

// A pane line does not wait for the window: waiting for each one held a folder of small files
// to the pace of the window's painting, several lines per file. Every kLinesAhead-th line
// waits, so the pane is never more than that many lines behind the session, and the lines
// keep their order with everything else the window is told.
void WindowReporter::message(const std::string& text, PaneColor color) {
    traceLine(text);
    ev::PaneLine line{text, color};
    if (linesAhead_.fetch_add(1) + 1 >= kLinesAhead) {
        linesAhead_ = 0;
        window_.send(std::move(line));
    } else {
        window_.post(std::move(line));
    }
}

void WindowReporter::catchUp() {
    if (linesAhead_.exchange(0) > 0)
        window_.send(ev::CaughtUp{});
}

void WindowReporter::status(const std::string& p0, const std::string& p1, const std::string& p2) {
    debugTrace("sendStatusText: " + p0 + "<>" + p1 + "<>" + p2);
    StatusPanels panels;
    {
        std::lock_guard guard(lock_);
        const std::string* args[3] = {&p0, &p1, &p2};
        for (std::size_t i = 0; i < 3; ++i)
            if (*args[i] != "|")
                panels_[i] = *args[i];
        panels = panels_;
    }
    window_.send(ev::Status{panels});
}

void WindowReporter::errorBox(const std::string& text) {
    debugTrace("showErrorAndWait: " + text);
    ask(ErrorBox{text});
}

void WindowReporter::post(SessionEvent event) {
    window_.post(std::move(event));
}

StatusPanels WindowReporter::panels() const {
    std::lock_guard guard(lock_);
    return panels_;
}

void SilentReporter::message(const std::string& text, PaneColor) {
    traceLine(text);
    std::lock_guard guard(lock_);
    // A worker lives for thousands of files; only the recent conversation is worth keeping.
    if (lines_.size() >= 1000)
        lines_.erase(lines_.begin(), lines_.begin() + 500);
    lines_.push_back(text);
}

void SilentReporter::errorBox(const std::string& text) {
    debugTrace("showErrorAndWait (not shown): " + text);
    std::lock_guard guard(lock_);
    errors_.push_back(text);
}

void SilentReporter::post(SessionEvent event) {
    if (const auto reply = replySlotOf(event)) {
        debugTrace("A question nobody is there to answer: " + std::to_string(event.index()));
        reply->abandon();
    }
}

std::vector<std::string> SilentReporter::errors() const {
    std::lock_guard guard(lock_);
    return errors_;
}

std::vector<std::string> SilentReporter::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

} // namespace tandrel
