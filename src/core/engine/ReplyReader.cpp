/*
 * Decides, one line at a time, when a control-connection reply is complete or over its bounds.
 * Once the state is Complete or TooLarge, add returns it unchanged, so each reply needs a fresh
 * reader.
 */
#include "core/engine/ReplyReader.h"

#include "shared/Text.h"

namespace tandrel {

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ReplyReader::isLastLine(std::string_view line) {
    return line.size() >= 4 && line[3] == ' ' && digit(line[0]) && digit(line[1]) &&
           digit(line[2]);
}

ReplyReader::State ReplyReader::add(std::string_view line) {
    if (state_ != State::More)
        return state_;
    // The 2 counts the line ending the caller stripped.
    bytes_ += line.size() + 2;
    // The bound is checked before the line is stored, so the line that crosses it is not kept.
    if (bytes_ > limits_.maxBytes || reply_.lines.size() >= limits_.maxLines)
        return state_ = State::TooLarge;
    reply_.lines.push_back(trimmedText(line));
    // A line that is empty after trimming ends the reply, with the code left at 0.
    if (reply_.lines.back().empty())
        return state_ = State::Complete;
    if (isLastLine(line)) {
        // For example, "226 Done" gives 2*100 + 2*10 + 6 = 226.
        reply_.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        return state_ = State::Complete;
    }
    return state_;
}

} // namespace tandrel
