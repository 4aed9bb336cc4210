// tandrel-reg: look at and change the suite's settings tree from a shell or a script.
// Exit codes: 0 done, 1 the key or value does not exist, 2 bad arguments or input, or an error.

#include "platform/registry/Registry.h"
#include "tools/reg/RegText.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exit status for a key or value that doesn't exist; kBad covers bad arguments, unreadable or
// unwritable files, parse errors and any exception that main catches.
constexpr int kAbsent = 1;
constexpr int kBad = 2;

const char* kUsage =
    R"(Usage:
  tandrel-reg query KEY                      values of KEY with their types, then its sub-keys
  tandrel-reg get KEY NAME                   the value alone on one line
  tandrel-reg set KEY NAME --string TEXT     write a text value (KEY is created when missing)
  tandrel-reg set KEY NAME --int N           write a signed 32-bit integer value
  tandrel-reg delete KEY [NAME]              delete a value, or KEY with everything below it
  tandrel-reg export KEY FILE                write KEY and everything below it to FILE
  tandrel-reg import FILE                    restore the branch an export wrote to FILE
                                             (it replaces that branch as a whole)

KEY is a path from the top of your settings tree, such as
  "\Software\Vorsen\Tandrel\1.2\connect"
The tree is the file named by TANDREL_REGISTRY, or
$XDG_CONFIG_HOME/Vorsen/Tandrel/1.2/registry.sqlite.
Exit status: 0 done, 1 no such key or value, 2 bad arguments, bad input or another error.
)";

// The problem comes first and then the full usage text, all on stderr; the kBad return lets
// callers write "return usage(...)".
int usage(const std::string& problem) {
    std::cerr << "tandrel-reg: " << problem << "\n\n" << kUsage;
    return kBad;
}

// Rebuilds the key from the parts splitPath returns, each after one backslash: the parts
// {"Software","Vorsen"} give "\Software\Vorsen", and no parts give "\".
std::string normalised(const std::string& key) {
    std::string path;
    for (const auto& part : platform::Registry::splitPath(key))
        path += "\\" + part;
    return path.empty() ? "\\" : path;
}

int query(platform::Registry& reg, const std::string& key) {
    // A missing key exits 1 before anything is printed, so stdout never holds a half listing.
    if (!reg.keyExists(key)) {
        std::cerr << "tandrel-reg: no such key: " << normalised(key) << "\n";
        return kAbsent;
    }
    std::cout << normalised(key) << "\n";
    for (const auto& v : reg.values(key)) {
        // Int values print as REG_DWORD with their number; every other type prints as REG_SZ with
        // its text.
        if (v.type == platform::ValueType::Int)
            std::cout << "    " << v.name << "    REG_DWORD    " << v.number << "\n";
        else
            std::cout << "    " << v.name << "    REG_SZ    " << v.text << "\n";
    }
    auto subs = reg.subKeyNames(key);
    // The blank line appears only when there are sub-keys to set apart from the values.
    if (!subs.empty())
        std::cout << "\n";
    std::string base = normalised(key);
    // At the top, the base is cleared so that children print as "\name", not "\\name".
    if (base == "\\")
        base.clear();
    for (const auto& s : subs)
        std::cout << base << "\\" << s << "\n";
    return 0;
}

int get(platform::Registry& reg, const std::string& key, const std::string& name) {
    auto v = reg.readValue(key, name);
    // An empty result is reported as a missing value and exits 1.
    if (!v) {
        std::cerr << "tandrel-reg: no value " << name << " in " << normalised(key) << "\n";
        return kAbsent;
    }
    if (v->type == platform::ValueType::Int)
        std::cout << v->number << "\n";
    else
        std::cout << v->text << "\n";
    return 0;
}

int set(platform::Registry& reg, const std::vector<std::string>& a) {
    // `a` still holds the command, so 5 means set KEY NAME TYPE VALUE; run leaves this count to
    // set.
    if (a.size() != 5)
        return usage("set needs KEY NAME --string TEXT or KEY NAME --int N");
    const std::string& key = a[1];
    const std::string& name = a[2];
    if (platform::Registry::splitPath(key).empty())
        return usage("values can't be written at the top of the tree; give a KEY");
    if (a[3] == "--string") {
        reg.writeString(key, name, a[4]);
    } else if (a[3] == "--int") {
        std::int32_t n = 0;
        const std::string& t = a[4];
        // from_chars stops at the first non-digit and reports out_of_range beyond int32:
        // "3000000000" fails on ec, "12x" fails on ptr, and " 5" or "+5" fail because neither a
        // blank nor a plus sign is read.
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (ec != std::errc() || ptr != t.data() + t.size() || t.empty())
            return usage("not a signed 32-bit integer: " + t);
        reg.writeInt(key, name, n);
    } else {
        return usage("the type must be --string or --int, not " + a[3]);
    }
    return 0;
}

int remove(platform::Registry& reg, const std::vector<std::string>& a) {
    // Three arguments (delete KEY NAME) remove one value; two remove KEY and everything below it.
    if (a.size() == 3) {
        if (!reg.deleteValue(a[1], a[2])) {
            std::cerr << "tandrel-reg: no value " << a[2] << " in " << normalised(a[1]) << "\n";
            return kAbsent;
        }
        return 0;
    }
    if (platform::Registry::splitPath(a[1]).empty())
        return usage("the top of the tree can't be deleted");
    if (!reg.deleteTree(a[1])) {
        std::cerr << "tandrel-reg: no such key: " << normalised(a[1]) << "\n";
        return kAbsent;
    }
    return 0;
}

int exportBranch(platform::Registry& reg, const std::string& key, const std::string& file) {
    if (!reg.keyExists(key)) {
        std::cerr << "tandrel-reg: no such key: " << normalised(key) << "\n";
        return kAbsent;
    }
    // The whole branch becomes text before any file is opened, so a registry exception leaves no
    // temporary file behind.
    std::string text = regtool::formatBranch(regtool::collectBranch(reg, key));
    // Written beside the target and renamed, so a failed export never leaves half a file.
    std::string tmp = file + ".tmp";
    {
        // trunc overwrites a ".tmp" left over from an earlier run.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        // Flushing before the check catches write errors while the stream can still report them.
        if (!out) {
            std::remove(tmp.c_str());
            std::cerr << "tandrel-reg: cannot write " << file << "\n";
            return kBad;
        }
    }
    // Only a complete file ever reaches `file`; a failed rename removes the temporary copy.
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::cerr << "tandrel-reg: cannot write " << file << "\n";
        return kBad;
    }
    return 0;
}

int importBranch(platform::Registry& reg, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "tandrel-reg: cannot read " << file << "\n";
        return kBad;
    }
    // The whole file is read into memory, because parseBranch takes the full text.
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        // Parsing finishes before applyBranch starts, so a ParseError means the tree was not
        // touched; other exceptions go on to main and exit 2.
        regtool::applyBranch(reg, regtool::parseBranch(buf.str()));
    } catch (const regtool::ParseError& e) {
        std::cerr << "tandrel-reg: " << file << ", " << e.what() << "; nothing was imported\n";
        return kBad;
    }
    return 0;
}

// All argument counts and the command name are checked before the Registry is opened, so a usage
// error never touches the tree.
int run(const std::vector<std::string>& a) {
    if (a.empty())
        return usage("no command given");
    const std::string& cmd = a[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kUsage;
        return 0;
    }
    // Counts include the command itself: "query KEY" is two.
    auto need = [&](size_t lo, size_t hi) { return a.size() >= lo && a.size() <= hi; };
    if (cmd == "query" && !need(2, 2))
        return usage("query needs KEY");
    if (cmd == "get" && !need(3, 3))
        return usage("get needs KEY NAME");
    if (cmd == "delete" && !need(2, 3))
        return usage("delete needs KEY [NAME]");
    if (cmd == "export" && !need(3, 3))
        return usage("export needs KEY FILE");
    if (cmd == "import" && !need(2, 2))
        return usage("import needs FILE");
    if (cmd != "query" && cmd != "get" && cmd != "set" && cmd != "delete" && cmd != "export" &&
        cmd != "import")
        return usage("unknown command: " + cmd);

    platform::Registry reg;
    if (cmd == "query")
        return query(reg, a[1]);
    if (cmd == "get")
        return get(reg, a[1], a[2]);
    if (cmd == "set")
        return set(reg, a);
    if (cmd == "delete")
        return remove(reg, a);
    if (cmd == "export")
        return exportBranch(reg, a[1], a[2]);
    // Only import is left at this point.
    return importBranch(reg, a[1]);
}

} // namespace

int main(int argc, char** argv) {
    // argv[0], the program's own name, is dropped.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const std::exception& e) {
        std::cerr << "tandrel-reg: " << e.what() << "\n";
        return kBad;
    }
}
