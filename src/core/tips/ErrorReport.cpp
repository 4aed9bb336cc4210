/*
 * Prepares and writes the error report. reportTraceLines masks each trace line, first a PASS
 * command's argument and then every occurrence of each secret. writeErrorReport joins the lines,
 * writes them and the description into a new mkdtemp folder under workRoot()/temp/, and zips both
 * into the archive. A WorkFolder guard removes that folder on every return and throw; failures
 * come back as text, never as an exception.
 */
#include "core/tips/ErrorReport.h"

#include "platform/zip/ZipWriter.h"
#include "shared/Settings.h"
#include "shared/Text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

constexpr const char* kMask = "*******";

// Maps char by char, so the copy is as long as the original and a position found in it indexes the
// same byte of the line.
std::string lower(std::string s) {
    for (char& c : s)
        c = asciiLower(c);
    return s;
}

// "PASS word" anywhere in the line: the rest of the line after "PASS " goes, unless it is a
// mask already.
std::string maskPassCommand(std::string line) {
    const std::string low = lower(line);
    std::size_t at = 0;
    while ((at = low.find("pass ", at)) != std::string::npos) {
        // "pass " must start a word: in "bypass x" the y before it is alphanumeric, so nothing is
        // masked.
        const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(low[at - 1]));
        const std::string rest = line.substr(at + 5);
        // "PASS secret" becomes "PASS *******", and all text after it in the line goes; an
        // argument starting with '*' or '<' counts as masked already. Only the first such match is
        // replaced.
        if (wordStart && !rest.empty() && rest.front() != '*' && rest.front() != '<') {
            line = line.substr(0, at + 5) + kMask;
            break;
        }
        at += 5;
    }
    return line;
}

void replaceAll(std::string& text, const std::string& what) {
    // With an empty `what` the loop would never end, since each mask lengthens the text by as much
    // as `at` advances.
    if (what.empty())
        return;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos;) {
        text.replace(at, what.size(), kMask);
        // Searching resumes after the inserted mask, so a secret made of asterisks is not found
        // inside it again.
        at += std::strlen(kMask);
    }
}

// The folder and what it holds go when the report is done, on every path out.
struct WorkFolder {
    std::string path;
    ~WorkFolder() {
        if (path.empty())
            return;
        std::error_code ec;
        // The error_code form keeps the destructor from throwing; a folder that cannot be removed
        // is left behind.
        fs::remove_all(path, ec);
    }
};

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after close, so a failed flush also throws; writeErrorReport catches it.
    if (!out)
        throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
}

} // namespace

std::vector<std::string> reportTraceLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& secrets) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        std::string safe = maskPassCommand(line);
        // Runs after the PASS masking, so the plain password is masked even where no PASS command
        // carries it.
        for (const std::string& secret : secrets)
            replaceAll(safe, secret);
        out.push_back(std::move(safe));
    }
    return out;
}

std::string writeErrorReport(const std::string& archive, const std::string& description,
                             const std::vector<std::string>& traceLines) {
    try {
        const std::string temp = workRoot() + "temp/";
        std::error_code ec;
        // The error is ignored: a missing folder shows up as mkdtemp's failure.
        fs::create_directories(temp, ec);
        std::string pattern = temp + "reportXXXXXX";
        // Its path stays empty until mkdtemp succeeds, so a failed mkdtemp removes nothing.
        WorkFolder work;
        // mkdtemp makes it owner-only: the trace names the user's servers and folders.
        if (!::mkdtemp(pattern.data()))
            return "Cannot create a folder in " + temp + ": " + std::strerror(errno);
        work.path = pattern + "/";
        std::string trace;
        for (const std::string& line : traceLines)
            trace += line + "\n";
        writeText(work.path + "description.txt", description);
        writeText(work.path + "debug.log", trace);
        platform::writeZip(archive, {{"description.txt", work.path + "description.txt"},
                                     {"debug.log", work.path + "debug.log"}});
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace tandrel
