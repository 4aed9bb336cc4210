#pragma once
// Cuts the bytes of a listing's data connection into lines as they arrive. Each byte is looked
// at once, however the server splits its blocks, and a line is capped like a reply line on the
// control connection: a server that sends endless bytes without a line end costs at most the
// cap in memory, and the overlong line is dropped, not parsed. A line that lies whole in one
// block is handed on where it lies, without a copy.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tandrel {

class ListingLines {
public:
    // The line without its CR LF; valid only during the call.
    using LineFn = std::function<void(std::string_view line)>;
    static constexpr std::size_t kMaxLine = 64 * 1024;

    explicit ListingLines(LineFn onLine, std::size_t maxLine = kMaxLine)
        : onLine_(std::move(onLine)), maxLine_(maxLine) {}

    void feed(const char* bytes, std::size_t n);
    // The data ended: a last line without its line end still counts.
    void finish();
    // Lines dropped for being longer than the cap.
    std::size_t overlong() const { return overlong_; }

private:
    void deliver(std::string_view line);

    LineFn onLine_;
    std::size_t maxLine_;
    std::string pending_;
    bool skipping_ = false; // inside an overlong line, until its line end
    std::size_t overlong_ = 0;
};

} // namespace tandrel
