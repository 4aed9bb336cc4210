#pragma once
// Assembles one reply of the control connection from its lines, with bounds on the reply as a
// whole: a server that sends a multi-line reply without end (a flood, or one line now and
// then) must not hold the session or fill its memory. The caller brings the lines and the
// clock; this class decides when a reply is complete and when it is too much.

#include "core/engine/Reply.h"

#include <cstddef>
#include <string_view>

namespace tandrel {

struct ReplyLimits {
    // FEAT, HELP and STAT replies run to a few hundred lines; ten thousand is a broken server.
    std::size_t maxLines = 10000;
    std::size_t maxBytes = 1024 * 1024;
};

class ReplyReader {
public:
    enum class State { More, Complete, TooLarge };

    explicit ReplyReader(ReplyLimits limits = {}) : limits_(limits) {}

    // One line as received, without its line ending. Complete after the last line of the
    // reply ("ddd " or an empty line); TooLarge once the bounds are passed (the reply holds
    // what came up to the bound).
    State add(std::string_view line);
    State state() const { return state_; }
    std::size_t lineCount() const { return reply_.lines.size(); }
    Reply& reply() { return reply_; }

    // "ddd " at the start: the last line of a reply (RFC 959 4.2).
    static bool isLastLine(std::string_view line);

private:
    ReplyLimits limits_;
    Reply reply_;
    std::size_t bytes_ = 0;
    State state_ = State::More;
};

} // namespace tandrel
