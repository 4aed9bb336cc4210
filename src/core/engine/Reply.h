#pragma once
// One reply of the server on the control connection: its code and all of its lines.

#include <string>
#include <vector>

namespace tandrel {

struct Reply {
    // The three-digit code of the last line; 0 when the reply was incomplete (a bounded read
    // that timed out) or when nothing was sent (a refused command line).
    int code = 0;
    std::vector<std::string> lines; // trimmed, in the order received

    bool is(int c) const { return code == c; }
    // 1xx: the server goes on with a transfer; 2xx: done; 3xx: needs more.
    bool preliminary() const { return code >= 100 && code < 200; }
    bool positive() const { return code >= 200 && code < 300; }
    bool intermediate() const { return code >= 300 && code < 400; }
    bool empty() const { return lines.empty(); }
    const std::string& first() const {
        static const std::string none;
        return lines.empty() ? none : lines.front();
    }
};

} // namespace tandrel
