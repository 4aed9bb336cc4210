#pragma once
// Where an operation's pane lines, status texts, error boxes, questions and other events
// go. The session engine reports to its window; a worker of the pool or a walk of a remote tree
// gets a reporter that keeps quiet (or reports somewhere else), so an operation never needs to
// know who is watching.

#include "core/engine/SessionEvents.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

struct Reply;

class Reporter {
public:
    virtual ~Reporter() = default;

    // One line of the FTP conversation. Every line is traced and written to the message log
    // whoever listens; only a window shows it.
    virtual void message(const std::string& text, PaneColor color) = 0;
    // The three status panels; "|" keeps a panel as it is.
    virtual void status(const std::string& p0, const std::string& p1, const std::string& p2) = 0;
    // An error box; returns once the user closed it.
    virtual void errorBox(const std::string& text) = 0;
    // Any other event: progress, visibility of windows, sounds, list changes. A question
    // posted as Asked<Q> is answered through its own slot (the properties windows stay open
    // while the engine works on); a reporter with nobody to ask abandons it at once.
    virtual void post(SessionEvent event) = 0;
    // A question; an empty answer means nobody answered (every caller then takes the safe
    // choice: skip, keep, cancel).
    template <class Q> std::optional<typename Q::Answer> ask(Q question) {
        auto slot = std::make_shared<AnswerSlot<typename Q::Answer>>();
        post(Asked<Q>{std::move(question), slot});
        return slot->wait();
    }

    // Every line of a reply, each in the colour of its code.
    void reply(const Reply& r);
    // The pane colour of a reply line by its code.
    static PaneColor colorOf(const std::string& line);
};

// Reports to the session window through its port.
class WindowReporter : public Reporter {
public:
    // How many pane lines may be on their way to the window before a sender waits for it.
    static constexpr int kLinesAhead = 64;

    explicit WindowReporter(SessionPort& window) : window_(window) {}
    void message(const std::string& text, PaneColor color) override;
    void status(const std::string& p0, const std::string& p1, const std::string& p2) override;
    void errorBox(const std::string& text) override;
    void post(SessionEvent event) override;

    StatusPanels panels() const;
    // Waits until the window has handled every pane line posted so far.
    void catchUp();

private:
    SessionPort& window_;
    std::atomic<int> linesAhead_{0};
    mutable std::mutex lock_;
    StatusPanels panels_;
};

// Shows nothing and answers nothing; lines and error texts still reach the trace, and the
// error boxes are kept so that the caller can say why an operation failed.
class SilentReporter : public Reporter {
public:
    void message(const std::string& text, PaneColor color) override;
    void status(const std::string&, const std::string&, const std::string&) override {}
    void errorBox(const std::string& text) override;
    void post(SessionEvent event) override;

    std::vector<std::string> errors() const;
    std::vector<std::string> lines() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> errors_;
    std::vector<std::string> lines_;
};

} // namespace tandrel
