// Feeds arbitrary bytes, cut into lines the way the control connection cuts them, to the reply
// reader with small bounds, and checks what it promises about a finished reply.

#include "core/engine/ReplyReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    tandrel::ReplyReader reader({64, 4096});
    while (!input.empty() && reader.state() == tandrel::ReplyReader::State::More) {
        const std::size_t nl = input.find('\n');
        std::string_view line = input.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        reader.add(line);
        input.remove_prefix(nl == std::string_view::npos ? input.size() : nl + 1);
    }
    const auto& reply = reader.reply();
    if (reply.lines.size() > 64)
        std::abort();
    if (reply.code != 0 && (reply.code < 0 || reply.code > 999))
        std::abort();
    if (reply.code != 0) {
        // A code comes only from a last line, and it is that line's three digits.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", reply.code);
        if (reader.state() != tandrel::ReplyReader::State::Complete ||
            reply.lines.back().compare(0, 3, digits) != 0)
            std::abort();
    }
    return 0;
}
