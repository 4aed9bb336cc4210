// Parsing of large LIST replies: 100,000 Unix lines and 100,000 DOS lines, each parsed into one
// listing with and without a trace line per entry, then every name looked up once; and the
// same lines as a session receives them: bytes in blocks, cut into lines and built as they come,
// on the receiving thread and beside it.
// Usage: bench_listing_parser [lines]   (prints figures, asserts nothing)

#include "core/engine/ListingBlocks.h"
#include "core/engine/ListingLines.h"
#include "core/engine/ListingParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kExtensions[] = {".txt", ".tar.gz", ".jpg", ".png", ".c",    ".h",   ".html",
                                   ".pdf", ".zip",    ".iso", ".mp3", ".deb",  ".rpm", ".md",
                                   ".sh",  ".py",     ".log", ".xml", ".json", ""};

struct Lines {
    std::vector<std::string> folders, files;
};

std::string entryName(std::mt19937_64& rng, int i, bool folder) {
    std::string name = (rng() % 8 == 0 ? "file name " : "file_") + std::to_string(i);
    if (!folder)
        name += kExtensions[rng() % std::size(kExtensions)];
    return name;
}

// What ls -l on a mirror looks like: about one line in ten a folder, some links, recent
// entries with a time and older ones with a year.
Lines unixLines(int count) {
    std::mt19937_64 rng(1);
    Lines out;
    char line[512];
    for (int i = 0; i < count; ++i) {
        const unsigned kind = rng() % 20;
        const bool folder = kind < 2;
        const bool link = kind == 2;
        const char* month = kMonths[rng() % 12];
        const unsigned day = 1 + rng() % 28;
        char when[16];
        if (rng() % 2)
            std::snprintf(when, sizeof when, "%2u:%02u", unsigned(rng() % 24),
                          unsigned(rng() % 60));
        else
            std::snprintf(when, sizeof when, " %4u", unsigned(1995 + rng() % 30));
        const unsigned long long size = folder ? 4096 : rng() % (1ULL << (rng() % 34));
        std::string name = entryName(rng, i, folder);
        if (link)
            name += " -> ../target/" + std::to_string(i);
        std::snprintf(line, sizeof line, "%s %4u ftp      ftp      %12llu %s %2u %s %s",
                      folder ? "drwxr-xr-x"
                      : link ? "lrwxrwxrwx"
                             : "-rw-r--r--",
                      folder ? 2u : 1u, size, month, day, when, name.c_str());
        (tandrel::isDirectoryLine(line) ? out.folders : out.files).push_back(line);
    }
    return out;
}

Lines dosLines(int count) {
    std::mt19937_64 rng(2);
    Lines out;
    char line[512];
    for (int i = 0; i < count; ++i) {
        const bool folder = rng() % 10 == 0;
        char sizeText[24] = "<DIR>         ";
        if (!folder)
            std::snprintf(sizeText, sizeof sizeText, "%14llu",
                          static_cast<unsigned long long>(rng() % (1ULL << (rng() % 34))));
        std::snprintf(line, sizeof line, "%02u-%02u-%02u  %02u:%02u%s       %s %s",
                      unsigned(1 + rng() % 12), unsigned(1 + rng() % 28), unsigned(rng() % 25),
                      unsigned(1 + rng() % 12), unsigned(rng() % 60), rng() % 2 ? "AM" : "PM",
                      sizeText, entryName(rng, i, folder).c_str());
        (tandrel::isDirectoryLine(line) ? out.folders : out.files).push_back(line);
    }
    return out;
}

void measure(const char* layout, const Lines& lines, tandrel::LineTrace trace) {
    const auto total = static_cast<double>(lines.folders.size() + lines.files.size());
    const int year = tandrel::currentLocalYear();
    auto t = Clock::now();
    const tandrel::Listing listing = tandrel::buildListing(
        lines.folders, lines.files, year, [] { return false; }, trace);
    const double parse = seconds(t);

    t = Clock::now();
    int found = 0;
    for (const auto& row : listing.rows())
        found += listing.getDirListID(row.name) >= 0;
    const double lookup = seconds(t);

    std::printf("%-4s trace %-3s  %7d rows  parse %7.1f ms  %10.0f lines/s   "
                "look up all %6.1f ms (%d found)\n",
                layout, trace == tandrel::LineTrace::On ? "on" : "off", listing.count(),
                parse * 1e3, total / parse, lookup * 1e3, found);
}

// The lines as the data connection brings them: one stream of bytes in blocks the size of a
// receive, cut into lines and handed to the builder as they come; `Builder` is ListingBuilder
// (parsing on the receiving thread) or ListingBlocks (the session's way: a helper thread parses
// while the receiving thread gathers). Here all bytes are at hand at once, so the helper only
// moves the time from "lines" to "finish"; in a session it parses while the server still sends.
template <class Builder>
void measureReceived(const char* layout, const char* how, const Lines& lines) {
    std::string bytes;
    for (const auto* group : {&lines.folders, &lines.files})
        for (const auto& line : *group)
            bytes += line + "\r\n";
    constexpr std::size_t kBlock = 256 * 1024;
    auto t = Clock::now();
    Builder builder(tandrel::currentLocalYear());
    tandrel::ListingLines splitter([&](std::string_view line) { builder.addLine(line); });
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        splitter.feed(bytes.data() + at, std::min(kBlock, bytes.size() - at));
    splitter.finish();
    const double fed = seconds(t);
    t = Clock::now();
    const tandrel::Listing listing = builder.finish();
    const double finished = seconds(t);
    std::printf("%-4s received, parsed %-6s %7d rows  lines %7.1f ms  finish %6.1f ms  %10.0f lines/s\n",
                layout, how, listing.count(), fed * 1e3, finished * 1e3,
                listing.count() / (fed + finished));
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const Lines unixListing = unixLines(count);
    const Lines dosListing = dosLines(count);
    for (const auto trace : {tandrel::LineTrace::Off, tandrel::LineTrace::On}) {
        measure("unix", unixListing, trace);
        measure("dos", dosListing, trace);
    }
    for (int round = 0; round < 2; ++round) {
        measureReceived<tandrel::ListingBuilder>("unix", "here", unixListing);
        measureReceived<tandrel::ListingBlocks>("unix", "beside", unixListing);
        measureReceived<tandrel::ListingBuilder>("dos", "here", dosListing);
        measureReceived<tandrel::ListingBlocks>("dos", "beside", dosListing);
    }
    return 0;
}
