/*
 * Records every event the engine sends through post or send and answers its questions from the
 * scripted queues and fields. record files each event under lock_, where answerFor notes the
 * question and builds the call that answers it. It then wakes waiters, runs the test's hooks and
 * only then sends the answer, all on the sender's thread. The accessors copy recorded state out
 * under the same lock, and waitFor lets a test thread sleep until a predicate over that state
 * holds.
 */
#include "support/RecordingWindowPort.h"

namespace testsupport {

using namespace tandrel;

std::function<void()> RecordingWindowPort::answerFor(const SessionEvent& e,
                                                     std::string& errorText) {
    // Each question type gets its own branch; events with no branch fall to the generic lambda at
    // the end and are only recorded.
    return std::visit(
        Overloaded{
            [&](const Asked<PasswordQuestion>& q) -> std::function<void()> {
                questions_.push_back("password:" + q.question.user);
                PasswordAnswer a;
                // Each queued answer is used once and removed, so the nth password question gets
                // the nth queued answer.
                if (!passwords_.empty()) {
                    a = passwords_.front();
                    passwords_.pop_front();
                }
                // The reply handle and the answer are captured by value, so the call stays valid
                // after the visitor's locals are gone and the lock is dropped.
                return [reply = q.reply, a] { reply->answer(a); };
            },
            [&](const Asked<ModeQuestion>& q) -> std::function<void()> {
                const bool toPort = q.question.change == ModeSwitch::ToActive;
                questions_.push_back(std::string(toPort ? "pasv:" : "port:") + q.question.reply);
                // switchModeAnswer is read when the question arrives, so changing the field later
                // only affects later questions.
                return [reply = q.reply, yes = switchModeAnswer] { reply->answer(yes); };
            },
            [&](const Asked<ToverWriteQuestion>& q) -> std::function<void()> {
                questions_.push_back("overwrite:" + q.question.fileName +
                                     (q.question.resumeAllowed ? ":resumable" : ""));
                // The whole question is kept as well, so a test can check fields the text label
                // leaves out.
                overwriteQuestions_.push_back(q.question);
                std::string word = "No";
                if (!overwrites_.empty()) {
                    word = overwrites_.front();
                    overwrites_.pop_front();
                }
                return [reply = q.reply, word] { reply->answer(word); };
            },
            [&](const Asked<AutoresumeQuestion>& q) -> std::function<void()> {
                questions_.push_back("autoresume");
                return [reply = q.reply, a = autoresumeAnswer] { reply->answer(a); };
            },
            [&](const Asked<DiskSpaceQuestion>& q) -> std::function<void()> {
                questions_.push_back("diskspace");
                return [reply = q.reply, yes = diskSpaceAnswer] { reply->answer(yes); };
            },
            [&](const Asked<HostKeyQuestion>& q) -> std::function<void()> {
                questions_.push_back("hostkey:" + q.question.keyType + " " +
                                     q.question.sha256Fingerprint);
                return [reply = q.reply, a = hostKeyAnswer] { reply->answer(a); };
            },
            [&](const Asked<ErrorBox>& q) -> std::function<void()> {
                // The text leaves through errorText so record can hand it to onErrorBox once the
                // lock is released; the box is then closed by answering true.
                errorText = q.question.text;
                questions_.push_back("error:" + errorText);
                return [reply = q.reply] { reply->answer(true); };
            },
            // The properties forms stay open while the engine adds up folders: the test
            // answers them through the recorded question's reply, at the moment it chooses.
            [&](const Asked<PropertiesQuestion>&) -> std::function<void()> { return {}; },
            // Nobody here knows the answers to the rest.
            [&](const Asked<EditProgramQuestion>& q) -> std::function<void()> {
                return [reply = q.reply] { reply->abandon(); };
            },
            [&](const Asked<CertificateQuestion>& q) -> std::function<void()> {
                return [reply = q.reply] { reply->abandon(); };
            },
            [&](const Asked<PassphraseQuestion>& q) -> std::function<void()> {
                questions_.push_back("passphrase:" + q.question.keyFile);
                return [reply = q.reply] { reply->abandon(); };
            },
            [&](const ev::PaneLine& l) -> std::function<void()> {
                lines_.push_back({l.text, l.color});
                return {};
            },
            [&](const ev::Status& st) -> std::function<void()> {
                lastStatus_ = st.panels;
                // Only panel 0 joins the history; lastStatus_ keeps every panel of the latest
                // status.
                status_.push_back(lastStatus_[0]);
                return {};
            },
            [](const auto&) -> std::function<void()> { return {}; },
        },
        e);
}

void RecordingWindowPort::record(SessionEvent e) {
    std::function<void()> answer;
    std::string errorText;
    // The type is read up front; e itself stays usable because events_ gets a copy, and onEvent is
    // handed the same event afterwards.
    const bool isError = std::holds_alternative<Asked<ErrorBox>>(e);
    {
        std::lock_guard guard(lock_);
        answer = answerFor(e, errorText);
        events_.push_back(e);
    }
    // Waiters wake before the hooks and the answer run, so a waiting test can see a question
    // before the engine gets its reply.
    changed_.notify_all();
    // Hooks and the answer run with lock_ released, so they may call the accessors, which take
    // lock_ again; a std::mutex held here would deadlock them.
    if (isError && onErrorBox)
        onErrorBox(errorText);
    if (onEvent)
        onEvent(e);
    // The answer goes last, so the test's hooks see each question before the engine is released by
    // its reply.
    if (answer)
        answer();
}

std::vector<RecordingWindowPort::Line> RecordingWindowPort::paneLines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

std::vector<std::string> RecordingWindowPort::paneTexts() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        out.push_back(l.text);
    return out;
}

std::vector<std::size_t> RecordingWindowPort::kinds() const {
    std::lock_guard guard(lock_);
    std::vector<std::size_t> out;
    for (const auto& e : events_)
        out.push_back(e.index());
    // The index is the position in SessionEvent's alternatives, comparable with kindOf<E>().
    return out;
}

void RecordingWindowPort::clear() {
    std::lock_guard guard(lock_);
    events_.clear();
    lines_.clear();
    status_.clear();
    lastStatus_ = {};
    questions_.clear();
    overwriteQuestions_.clear();
}

int RecordingWindowPort::countLine(const std::string& text) const {
    std::lock_guard guard(lock_);
    int c = 0;
    for (const auto& l : lines_)
        c += l.text == text;
    return c;
}

StatusPanels RecordingWindowPort::lastStatus() const {
    std::lock_guard guard(lock_);
    return lastStatus_;
}

std::vector<std::string> RecordingWindowPort::statusHistory() const {
    std::lock_guard guard(lock_);
    return status_;
}

std::vector<std::string> RecordingWindowPort::questionsAsked() const {
    std::lock_guard guard(lock_);
    return questions_;
}

bool RecordingWindowPort::waitFor(const std::function<bool()>& pred,
                                  std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // pred is called without lock_ because predicates such as countLine take it themselves.
        if (pred())
            return true;
        std::unique_lock guard(lock_);
        // The 50 ms timeout covers an event recorded between the check above and this wait, whose
        // notify would otherwise be missed.
        changed_.wait_for(guard, std::chrono::milliseconds(50));
    }
    // One last check after the deadline, so a condition that became true during the final wait
    // still counts.
    return pred();
}

} // namespace testsupport
