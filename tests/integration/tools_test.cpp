// The settings programs as a user or a script runs them.
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

using testsupport::programPath;
using testsupport::runCommand;

namespace {

const std::string kRoot(tandrel::kRootKey);

// Wraps the text in single quotes for the shell, and each embedded quote becomes '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s', so key paths with backslashes,
// brackets or quotes reach the program unchanged.
std::string q(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs tandrel-reg with the given arguments and drops its stderr; stdout goes to out when it is
// given. The tests compare the result with the program's codes: 0 for success, 1 for a missing key
// or value, 2 for a usage or input error.
int reg(const std::string& args, std::string* out = nullptr) {
    return runCommand(programPath("tandrel-reg") + " " + args + " 2>/dev/null", out);
}

TEST(SetupTool, CreatesTheTreeAndKeepsUserChanges) {
    testsupport::TempRegistry temp;
    // The install directory is given with a trailing slash, and the query below expects it stored
    // without one.
    ASSERT_EQ(runCommand(programPath("tandrel-setup") + " --quiet --install-dir /opt/t/"), 0);
    std::string out;
    ASSERT_EQ(reg("query " + q(kRoot), &out), 0);
    EXPECT_NE(out.find("InstallDir    REG_SZ    /opt/t\n"), std::string::npos) << out;
    for (const auto& v : tandrel::kInitialIntegers)
        EXPECT_NE(out.find("    " + std::string(v.name) + "    REG_DWORD    "), std::string::npos)
            << v.name;

    // Opens the same temporary registry file directly, so the test can inspect and edit values
    // without going through the tools.
    platform::Registry r(temp.file());
    // A new user's keep-alive list: NOOP at normal weight.
    const std::string stayAlive(tandrel::kStayAliveKey);
    // Commands as text, weights as integers.
    auto keepAlive = [&] {
        std::map<std::string, std::string> list;
        for (const auto& v : r.values(stayAlive))
            list[v.name] = v.type == platform::ValueType::String ? "'" + v.text + "'"
                                                                 : std::to_string(v.number);
        return list;
    };
    using List = std::map<std::string, std::string>;
    EXPECT_EQ(keepAlive(), (List{{"c1", "'NOOP'"}, {"w1", "2"}}));

    r.writeInt(kRoot, "ThreadCount", 17);
    r.deleteValue(kRoot, "NoopInterval");
    r.writeString(stayAlive, "c1", "PWD");
    r.writeInt(stayAlive, "w1", 3);
    r.writeString(stayAlive, "c2", "STAT");
    r.writeInt(stayAlive, "w2", 1);
    // Setup runs again without --install-dir: the changed ThreadCount and the edited list must
    // survive, and only the deleted NoopInterval is filled back in, with 60.
    ASSERT_EQ(runCommand(programPath("tandrel-setup") + " --quiet"), 0);
    EXPECT_EQ(r.readInt(kRoot, "ThreadCount"), 17);
    EXPECT_EQ(r.readInt(kRoot, "NoopInterval"), 60);
    EXPECT_EQ(keepAlive(), (List{{"c1", "'PWD'"}, {"w1", "3"}, {"c2", "'STAT'"}, {"w2", "1"}}));
    // An emptied list is the user's choice too.
    r.deleteTree(stayAlive);
    // The key is deleted and recreated empty, so it exists with no values; setup must leave it
    // empty rather than treat it as missing.
    r.createKey(stayAlive);
    ASSERT_EQ(runCommand(programPath("tandrel-setup") + " --quiet"), 0);
    EXPECT_TRUE(r.keyExists(stayAlive));
    EXPECT_EQ(keepAlive(), List{});
    // InstallDir follows the programs.
    EXPECT_EQ(r.readString(kRoot, "InstallDir"),
              std::filesystem::path(programPath("tandrel-setup")).parent_path().string());
}

TEST(SetupTool, RecordsTheUpdateServerOnlyWhenAskedOrMissing) {
    testsupport::TempRegistry temp;
    const std::string setup = programPath("tandrel-setup") + " --quiet --no-desktop";
    platform::Registry r(temp.file());
    ASSERT_EQ(runCommand(setup), 0);
    EXPECT_EQ(r.readString(kRoot, "updateServer").rfind("https://", 0), 0u);
    r.writeString(kRoot, "updateServer", "https://mirror.example");
    ASSERT_EQ(runCommand(setup), 0);
    EXPECT_EQ(r.readString(kRoot, "updateServer"), "https://mirror.example");
    ASSERT_EQ(runCommand(setup + " --update-server https://127.0.0.1:8443"), 0);
    EXPECT_EQ(r.readString(kRoot, "updateServer"), "https://127.0.0.1:8443");
    // An empty server is accepted and stored, and the test marks it as turning the update check
    // off.
    ASSERT_EQ(runCommand(setup + " --update-server ''"), 0); // no update check
    EXPECT_EQ(r.readString(kRoot, "updateServer"), "");
    // A plain http server is refused with a nonzero exit, and the stored value stays as it was.
    EXPECT_NE(runCommand(setup + " --update-server http://plain.example 2>/dev/null"), 0);
    EXPECT_EQ(r.readString(kRoot, "updateServer"), "");
}

TEST(RegTool, SetGetDeleteAndExitCodes) {
    testsupport::TempRegistry temp;
    const std::string key = q(kRoot + "\\connect\\new.host");
    EXPECT_EQ(reg("set " + key + " port --string 2121"), 0);
    EXPECT_EQ(reg("set " + key + " count --int -5"), 0);
    std::string out;
    // The value was set as port but is read back as PORT, so value names are looked up without
    // regard to case.
    EXPECT_EQ(reg("get " + key + " PORT", &out), 0);
    EXPECT_EQ(out, "2121\n");
    out.clear();
    EXPECT_EQ(reg("get " + key + " count", &out), 0);
    EXPECT_EQ(out, "-5\n");

    // 2147483648 is one past INT32_MAX, so it must be refused as out of range rather than wrapped
    // around.
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"get " + key + " missing", 1},
        {"query " + q(kRoot + "\\nothing"), 1},
        {"delete " + q(kRoot + "\\nothing"), 1},
        {"delete " + key + " missing", 1},
        {"", 2},
        {"frobnicate", 2},
        {"get " + key, 2},
        {"set " + key + " v --int 12abc", 2},
        {"set " + key + " v --int 2147483648", 2},
        {"set " + key + " v --float 1", 2},
        {"set " + key + " v --string", 2},
        {"delete '\\'", 2},
        {"import /nonexistent/file", 2},
        {"export " + q(kRoot + "\\nothing") + " /tmp/never-written", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg(c.args), c.code) << c.args;

    EXPECT_EQ(reg("delete " + key + " count"), 0);
    EXPECT_EQ(reg("get " + key + " count"), 1);
    EXPECT_EQ(reg("delete " + key), 0);
    EXPECT_EQ(reg("query " + key), 1);
}

TEST(RegTool, ExportImportRestoresTheBranchExactly) {
    testsupport::TempRegistry temp;
    testsupport::TempDir dir;
    platform::Registry r(temp.file());
    // The ] and % in the key name, and the quotes in the value name below, test escaping in the
    // export format.
    const std::string host = kRoot + "\\connect\\h]o%st";
    r.writeInt(kRoot, "min", INT32_MIN);
    r.writeString(kRoot, "tricky", "quote\" back\\ nl\n cr\r tab\t ctl\x01 del\x7f utf8 \xc3\xa9");
    // A string made only of digits must come back as a string, not as an integer.
    r.writeString(kRoot, "digits", "42");
    r.writeString(host, "name \"q\"", "");
    r.createKey(kRoot + "\\emptyKey");
    r.writeString(kRoot + "\\stayAlive", "c1", "NOOP");
    r.writeInt(kRoot + "\\stayAlive", "w1", 2);

    const std::string file = (dir.path() / "backup.txt").string();
    ASSERT_EQ(reg("export " + q(kRoot) + " " + q(file)), 0);
    // Walks the tree depth-first, collecting each key's values. The result is an ordered vector,
    // so a matching snapshot also needs the subkeys listed in the same order.
    auto snapshot = [&] {
        std::vector<std::pair<std::string, std::vector<platform::RegValue>>> all;
        std::function<void(const std::string&)> walk = [&](const std::string& k) {
            all.emplace_back(k, r.values(k));
            for (const auto& s : r.subKeyNames(k))
                walk(k + "\\" + s);
        };
        walk(kRoot);
        return all;
    };
    auto before = snapshot();

    // Changes after the backup: all of them are undone by the import.
    r.writeString(kRoot, "min", "now text");
    r.writeInt(kRoot, "added", 1);
    r.deleteTree(kRoot + "\\stayAlive");
    r.createKey(kRoot + "\\addedKey");
    ASSERT_EQ(reg("import " + q(file)), 0);
    EXPECT_EQ(snapshot(), before);

    // A malformed file is refused as a whole, and names its bad line.
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& bad :
         {std::string("not an export\n"), text + "\"x\"=dword:99999999999\n",
          text + "\"x\"=sz:\"unterminated\n", text + "[\\unclosed\n", text + "\"x\"=binary:00\n"}) {
        const std::string badFile = (dir.path() / "bad.txt").string();
        std::ofstream(badFile) << bad;
        // The sentinel is not in the backup, so a successful import would remove it; finding it
        // still set shows that no part of the bad file was applied.
        r.writeInt(kRoot, "sentinel", 1);
        std::string err;
        // Stderr is merged into the capture so the error message can be checked for its line
        // number.
        EXPECT_EQ(runCommand(programPath("tandrel-reg") + " import " + q(badFile) + " 2>&1", &err),
                  2);
        EXPECT_NE(err.find("line "), std::string::npos) << err;
        EXPECT_EQ(r.readInt(kRoot, "sentinel"), 1) << "a refused import changed the tree";
    }
}

} // namespace
