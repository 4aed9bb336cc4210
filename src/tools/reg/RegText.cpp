/*
 * Converts a settings branch of platform::Registry to and from a line-based text: a header line,
 * then for each key a "[path]" line followed by one line per value, "\"name\"=sz:\"text\"" or
 * "\"name\"=dword:N". collectBranch reads the branch recursively inside one transaction,
 * formatBranch writes the text, parseBranch reads it back and throws ParseError carrying the
 * 1-based line number, and applyBranch replaces the branch in the registry. quote and readQuoted,
 * and escapeKeyPath and unescapeKeyPath, are inverse pairs of escapes.
 */
#include "tools/reg/RegText.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace regtool {

namespace {

// Must be the whole first line, once a trailing carriage return is dropped.
constexpr const char* kHeader = "TandrelSettings 1";

// Two uppercase hex digits; the buffer holds them and the terminator.
std::string hex2(unsigned char c) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", c);
    return buf;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Control characters, DEL, "%" and "]" become %HH: escaping "]" keeps the line's closing bracket
// its last, and escaping "%" keeps unescaping unambiguous, e.g. "a]b" gives "a%5Db".
std::string escapeKeyPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '%' || c == ']')
            out += "%" + hex2(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string unescapeKeyPath(const std::string& text, int line) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        // A "%" needs two hex digits of either case after it; "%4" at the end of the text is an
        // error.
        if (i + 2 >= text.size() || hi < 0 || lo < 0)
            throw ParseError(line, "bad %-escape in key path");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Reads a quoted text starting at text[pos] == '"'; leaves pos after the closing quote.
std::string readQuoted(const std::string& text, size_t& pos, int line) {
    if (pos >= text.size() || text[pos] != '"')
        throw ParseError(line, "expected a quoted text");
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the loop and reports an unterminated text.
        if (++pos >= text.size())
            break;
        switch (text[pos]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // "\x" takes exactly two hex digits; fewer is an error.
            int hi = pos + 1 < text.size() ? hexDigit(text[pos + 1]) : -1;
            int lo = pos + 2 < text.size() ? hexDigit(text[pos + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw ParseError(line, "bad \\x escape");
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default:
            throw ParseError(line, std::string("unknown escape \\") + text[pos]);
        }
    }
    throw ParseError(line, "unterminated quoted text");
}

// Depth first, each key before its subkeys, so the first block is always the top of the branch;
// subkey paths are joined with a backslash.
void collect(platform::Registry& reg, const std::string& path, std::vector<KeyBlock>& out) {
    out.push_back({path, reg.values(path)});
    for (const auto& sub : reg.subKeyNames(path))
        collect(reg, path + "\\" + sub, out);
}

} // namespace

ParseError::ParseError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what) {}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays readable in the export.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += "\\x" + hex2(c);
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::vector<KeyBlock> collectBranch(platform::Registry& reg, const std::string& key) {
    std::string path;
    // The key is rebuilt from the parts splitPath returns, each preceded by a backslash.
    for (const auto& part : platform::Registry::splitPath(key))
        path += "\\" + part;
    std::vector<KeyBlock> blocks;
    // One transaction so the blocks come from a single consistent reading of the branch.
    reg.transaction([&] { collect(reg, path, blocks); });
    return blocks;
}

std::string formatBranch(const std::vector<KeyBlock>& blocks) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& b : blocks) {
        // A blank line before each key block; parseBranch skips blank lines.
        out += "\n[" + escapeKeyPath(b.path) + "]\n";
        for (const auto& v : b.values) {
            out += quote(v.name) + "=";
            if (v.type == platform::ValueType::Int)
                out += "dword:" + std::to_string(v.number) + "\n";
            else
                out += "sz:" + quote(v.text) + "\n";
        }
    }
    return out;
}

std::vector<KeyBlock> parseBranch(const std::string& text) {
    std::vector<KeyBlock> blocks;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    bool sawHeader = false;
    while (std::getline(in, line)) {
        ++n;
        // Drops the carriage return of a CRLF line end, so a text saved with those still parses.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!sawHeader) {
            if (line != kHeader)
                throw ParseError(n, "not a settings export (expected \"" + std::string(kHeader) +
                                        "\")");
            sawHeader = true;
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']')
                throw ParseError(n, "a key line must end with ]");
            std::string path = unescapeKeyPath(line.substr(1, line.size() - 2), n);
            // A path that splitPath reduces to no parts is rejected.
            if (platform::Registry::splitPath(path).empty())
                throw ParseError(n, "empty key path");
            blocks.push_back({path, {}});
            continue;
        }
        if (blocks.empty())
            throw ParseError(n, "a value before the first [key] line");
        size_t pos = 0;
        platform::RegValue v;
        v.name = readQuoted(line, pos, n);
        // No blanks are allowed around "=" or the type tag.
        if (line.compare(pos, 4, "=sz:") == 0) {
            pos += 4;
            v.type = platform::ValueType::String;
            v.text = readQuoted(line, pos, n);
        } else if (line.compare(pos, 7, "=dword:") == 0) {
            pos += 7;
            v.type = platform::ValueType::Int;
            const char* first = line.data() + pos;
            const char* last = line.data() + line.size();
            // from_chars takes an optional minus and no plus; missing digits or a number out of
            // range for v.number fail.
            auto [ptr, ec] = std::from_chars(first, last, v.number);
            if (ec != std::errc() || ptr == first)
                throw ParseError(n, "dword value is not a signed 32-bit number");
            pos = static_cast<size_t>(ptr - line.data());
        } else {
            throw ParseError(n, "expected =sz:\"...\" or =dword:N after the value name");
        }
        // Anything after the value, even a blank, fails the line.
        if (pos != line.size())
            throw ParseError(n, "unexpected text after the value");
        blocks.back().values.push_back(std::move(v));
    }
    if (!sawHeader)
        throw ParseError(1, "empty file");
    return blocks;
}

void applyBranch(platform::Registry& reg, const std::vector<KeyBlock>& blocks) {
    // Deletion and rewriting share one transaction; an empty block list changes nothing.
    reg.transaction([&] {
        // The first block is the top of the exported branch: the import restores that branch
        // as it was, so whatever was added below it since goes.
        if (!blocks.empty())
            reg.deleteTree(blocks.front().path);
        for (const auto& b : blocks) {
            // Keys are created even without values, so empty subkeys come back too.
            reg.createKey(b.path);
            for (const auto& v : b.values) {
                if (v.type == platform::ValueType::Int)
                    reg.writeInt(b.path, v.name, v.number);
                else
                    reg.writeString(b.path, v.name, v.text);
            }
        }
    });
}

} // namespace regtool
