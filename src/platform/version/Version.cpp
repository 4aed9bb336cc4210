#include "platform/version/Version.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Built from two parts so that this reader's own binary holds no complete marker of its own.
const std::string& marker() {
    static const std::string m = std::string("TANDREL-") + "FILEVERSION:";
    return m;
}

// Longest version text we accept after the marker: four 10-digit numbers and three dots.
constexpr std::size_t kMaxVersion = 43;

// The version at the start of `s` when it is four dot-separated numbers, else "".
std::string versionAt(std::string_view s) {
    std::size_t end = 0;
    while (end < s.size() && end < kMaxVersion &&
           (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
        ++end;
    const std::string_view v = s.substr(0, end);
    int parts = 1;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const bool dot = v[i] == '.';
        if (dot && (i == 0 || v[i - 1] == '.'))
            return {};
        parts += dot ? 1 : 0;
    }
    if (v.empty() || v.back() == '.' || parts != 4)
        return {};
    return std::string(v);
}

} // namespace

std::string readStamp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::string& m = marker();
    // Each read keeps the tail of the previous one so a stamp split across two reads is found.
    const std::size_t keep = m.size() + kMaxVersion;
    std::vector<char> buf;
    std::array<char, 1 << 16> chunk{};
    while (in) {
        in.read(chunk.data(), chunk.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        buf.insert(buf.end(), chunk.data(), chunk.data() + got);
        const std::string_view view(buf.data(), buf.size());
        const bool last = !in;
        for (std::size_t pos = view.find(m); pos != std::string_view::npos;
             pos = view.find(m, pos + 1)) {
            const std::string_view rest = view.substr(pos + m.size());
            // A stamp touching the end of the buffer may continue in the next read.
            if (!last && rest.size() < kMaxVersion + 1)
                break;
            if (std::string v = versionAt(rest); !v.empty())
                return v;
        }
        if (buf.size() > keep)
            buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(keep));
    }
    return {};
}

} // namespace platform
