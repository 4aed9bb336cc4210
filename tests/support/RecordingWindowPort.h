#pragma once
// A window stand-in for engine tests: it records every event and answers questions from a
// script, on the engine's thread, so the engine runs headless against real servers.

#include "core/engine/SessionEvents.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace testsupport {

class RecordingWindowPort : public tandrel::SessionPort {
public:
    // Answers to password questions, used in order; when none is left the prompt is cancelled.
    void queuePassword(bool ok, std::string password = {}) {
        std::lock_guard guard(lock_);
        passwords_.push_back({ok, std::move(password)});
    }
    // Answers to overwrite questions, in order; "No" when none is left.
    void queueOverwrite(std::string word) {
        std::lock_guard guard(lock_);
        overwrites_.push_back(std::move(word));
    }
    tandrel::AutoresumeChoice autoresumeAnswer = tandrel::AutoresumeChoice::No;
    bool diskSpaceAnswer = false;
    // The answer to an SSH host key nobody vouches for.
    tandrel::HostKeyAnswer hostKeyAnswer = tandrel::HostKeyAnswer::Cancel;
    // The answer to the data-mode questions (switch to the other mode?); No unless set.
    bool switchModeAnswer = false;
    // Called for every error box before it is "closed"; the default closes it at once.
    std::function<void(const std::string&)> onErrorBox;
    // Called for every event once it is recorded, on the sender's thread: a test presses a
    // window's button at an exact moment of a command. Set it while no engine runs.
    std::function<void(const tandrel::SessionEvent&)> onEvent;
    // Properties questions are not answered here: the test answers them through the reply of
    // the recorded question (an engine left waiting gives up when it is told to quit).

    void post(tandrel::SessionEvent e) override { record(std::move(e)); }
    bool send(tandrel::SessionEvent e) override {
        record(std::move(e));
        return true;
    }

    struct Line {
        std::string text;
        tandrel::PaneColor color;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> paneLines() const;
    std::vector<std::string> paneTexts() const;

    // Which event each recorded one was (its place in SessionEvent), in order.
    std::vector<std::size_t> kinds() const;
    template <class E> static std::size_t kindOf() { return tandrel::SessionEvent(E{}).index(); }
    // Every recorded event of type E, in order.
    template <class E> std::vector<E> events() const {
        std::lock_guard guard(lock_);
        std::vector<E> out;
        for (const auto& e : events_)
            if (const auto* one = std::get_if<E>(&e))
                out.push_back(*one);
        return out;
    }
    template <class E> int count() const { return static_cast<int>(events<E>().size()); }
    // Forgets everything recorded so far (not the scripted answers): a test that runs one
    // engine after another counts each one's events alone.
    void clear();
    int countLine(const std::string& text) const;
    tandrel::StatusPanels lastStatus() const;
    std::vector<std::string> statusHistory() const; // panel 0 texts, in order
    std::vector<std::string> questionsAsked() const;
    std::vector<tandrel::ToverWriteQuestion> overwriteQuestions() const {
        std::lock_guard guard(lock_);
        return overwriteQuestions_;
    }

    // Waits until `pred` holds (checked whenever an event arrives, and every 50 ms).
    bool waitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool waitForLine(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return waitFor([&] { return countLine(text) > 0; }, limit);
    }

private:
    void record(tandrel::SessionEvent e);
    // Notes a question and returns what answers it (called under lock_, run after it); empty
    // for anything else.
    std::function<void()> answerFor(const tandrel::SessionEvent& e, std::string& errorText);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<tandrel::SessionEvent> events_;
    std::vector<Line> lines_;
    std::vector<std::string> status_;
    tandrel::StatusPanels lastStatus_;
    std::vector<std::string> questions_;
    std::vector<tandrel::ToverWriteQuestion> overwriteQuestions_;
    std::deque<tandrel::PasswordAnswer> passwords_;
    std::deque<std::string> overwrites_;
};

} // namespace testsupport
