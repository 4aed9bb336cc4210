#pragma once
// The text form of an exported branch of the settings tree.
//
//   TandrelSettings 1
//   [\Software\Vorsen\Tandrel\1.2]
//   "InstallDir"=sz:"/opt/tandrel"
//   "ThreadCount"=dword:4
//
// The first [path] is the top of the branch; importing replaces that branch as a whole.
// Every key of the branch gets its own [path] line, empty keys too, so an import restores the
// branch exactly. Names and texts are quoted with \\ \" \n \r \t and \xHH escapes for the other
// control bytes; key paths escape control bytes, "%" and "]" as %HH. Other bytes pass unchanged.

#include "platform/registry/Registry.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace regtool {

struct KeyBlock {
    std::string path;
    std::vector<platform::RegValue> values;
};

class ParseError : public std::runtime_error {
public:
    ParseError(int line, const std::string& what);
};

std::vector<KeyBlock> collectBranch(platform::Registry& reg, const std::string& key);
std::string formatBranch(const std::vector<KeyBlock>& blocks);
// Throws ParseError naming the first bad line; nothing is written by parsing.
std::vector<KeyBlock> parseBranch(const std::string& text);
void applyBranch(platform::Registry& reg, const std::vector<KeyBlock>& blocks);

std::string quote(const std::string& text);

} // namespace regtool
