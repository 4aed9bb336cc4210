#include "support/RecordingWindowPort.h"

namespace testsupport {

using namespace tandrel;

void RecordingWindowPort::record(WindowMessage m) {
    std::any answer;
    // The properties forms stay open while the engine adds up folders: the test answers them
    // through the recorded message's reply, at the moment it chooses.
    const bool isQuestion = static_cast<bool>(m.reply) && m.n != MsgSinglePropertiesVisibility &&
                            m.n != MsgMultiPropertiesVisibility;
    std::string errorText;
    {
        std::lock_guard guard(lock_);
        if (m.n == MsgUpdateFTPMessages) {
            const auto& f = std::any_cast<const FtpMessage&>(m.payload);
            lines_.push_back({f.text, f.color});
        } else if (m.n == MsgStatusText) {
            lastStatus_ = std::any_cast<const StatusPanels&>(m.payload);
            status_.push_back(lastStatus_[0]);
        } else if (m.n == MsgGetPasswordBox) {
            questions_.push_back("password:" +
                                 std::any_cast<const PasswordQuestion&>(m.payload).user);
            PasswordAnswer a;
            if (!passwords_.empty()) {
                a = passwords_.front();
                passwords_.pop_front();
            }
            answer = a;
        } else if (m.n == MsgPasvToPortChange || m.n == MsgPortToPasvChange) {
            questions_.push_back(std::string(m.n == MsgPasvToPortChange ? "pasv:" : "port:") +
                                 std::any_cast<const ModeQuestion&>(m.payload).reply);
            answer = switchModeAnswer;
        } else if (m.n == MsgOverWriteResumeWindow) {
            const auto& q = std::any_cast<const ToverWriteQuestion&>(m.payload);
            questions_.push_back("overwrite:" + q.fileName + (q.resumeAllowed ? ":resumable" : ""));
            overwriteQuestions_.push_back(q);
            std::string word = "No";
            if (!overwrites_.empty()) {
                word = overwrites_.front();
                overwrites_.pop_front();
            }
            answer = word;
        } else if (m.n == MsgAskAutoresume) {
            questions_.push_back("autoresume");
            answer = autoresumeAnswer;
        } else if (m.n == MsgDiskFullCheck) {
            questions_.push_back("diskspace");
            answer = diskSpaceAnswer;
        } else if (m.n == MsgSendErrorMessage) {
            errorText = std::any_cast<const ErrorBox&>(m.payload).text;
            questions_.push_back("error:" + errorText);
        }
        messages_.push_back(m);
    }
    changed_.notify_all();
    if (m.n == MsgSendErrorMessage && onErrorBox)
        onErrorBox(errorText);
    if (onMessage)
        onMessage(m);
    if (isQuestion)
        m.reply->answer(answer);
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

std::vector<int> RecordingWindowPort::messageNumbers() const {
    std::lock_guard guard(lock_);
    std::vector<int> out;
    for (const auto& m : messages_)
        out.push_back(m.n);
    return out;
}

int RecordingWindowPort::count(int n) const {
    std::lock_guard guard(lock_);
    int c = 0;
    for (const auto& m : messages_)
        c += m.n == n;
    return c;
}

void RecordingWindowPort::clear() {
    std::lock_guard guard(lock_);
    messages_.clear();
    lines_.clear();
    status_.clear();
    lastStatus_ = {};
    questions_.clear();
    overwriteQuestions_.clear();
}

std::vector<WindowMessage> RecordingWindowPort::messages(int n) const {
    std::lock_guard guard(lock_);
    std::vector<WindowMessage> out;
    for (const auto& m : messages_)
        if (m.n == n)
            out.push_back(m);
    return out;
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
        if (pred())
            return true;
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, std::chrono::milliseconds(50));
    }
    return pred();
}

} // namespace testsupport
