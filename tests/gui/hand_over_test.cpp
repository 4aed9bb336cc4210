// Reading the launcher's hand-over: the three sources, what each leaves behind, and the starts
// that must end the program.
#include "core/window/HandOver.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

using namespace tandrel;

namespace {

// Error box text that the plain and shell-upload refusals expect, while refused link files expect
// their own reason wrapped in a sentence naming the file.
const std::string kInit = "Initialization error!";

// One hand-over scenario: the fields above halt describe what gets written to the registry or to
// disk before reading, and the fields from halt down are what readHandOver is expected to return.
struct Case {
    const char* name = "";
    // Plain values of connect\, written scrambled (Host, Port, ...) or as they are (File, shext*).
    std::map<std::string, std::string> scrambled;
    std::map<std::string, std::string> plain;
    // Lines of a link file (plain text, scrambled when written); File then names it.
    std::optional<std::vector<std::string>> linkFile;
    // Or the link file's bytes as they are.
    std::optional<std::string> linkBytes;
    // Appended after every scrambled line of linkFile; the "\r\n" case checks that Windows line
    // ends are read like "\n".
    std::string lineEnd = "\n";
    // connect\<host> values of an existing record, written scrambled.
    std::map<std::string, std::string> record;

    // Set only by refuses; the remaining expectations are checked only when it stays false.
    bool halt = false;
    std::string errorBox;
    HandOverSource source = HandOverSource::Plain;
    std::string host, user, password, dir, pending;
    int port = 0;
    // Left empty unless speaks is called, so an accepted case without it expects readHandOver to
    // report no protocol at all.
    std::optional<ConnectProtocol> protocol;

    // Each builder returns *this, so one case can chain several of them; accepts leaves halt false
    // and sets the expected source and connection values.
    Case& accepts(HandOverSource from, std::string h, int p, std::string u, std::string pw,
                  std::string d, std::string pend = {}) {
        source = from;
        host = std::move(h);
        port = p;
        user = std::move(u);
        password = std::move(pw);
        dir = std::move(d);
        pending = std::move(pend);
        return *this;
    }
    Case& speaks(ConnectProtocol p) {
        protocol = p;
        return *this;
    }
    // Adds an unscrambled value next to the scrambled ones, as the Protocol entries need.
    Case& withPlain(const char* key, const char* value) {
        plain[key] = value;
        return *this;
    }
    // The source is still recorded for a refusal, because the consumption checks switch on it
    // whether or not the read halted.
    Case& refuses(HandOverSource from, std::string box = {}) {
        source = from;
        halt = true;
        errorBox = std::move(box);
        return *this;
    }
};

// InitialDir " /pub " is expected back as "/pub", and shextPath " /incoming " as "/incoming", so
// surrounding spaces in the folder are trimmed.
std::vector<Case> cases() {
    const std::map<std::string, std::string> good{{"Host", "ftp.example.org"},
                                                  {"Port", "2121"},
                                                  {"Username", "joe"},
                                                  {"Password", "pw"},
                                                  {"InitialDir", " /pub "}};
    // Returns a copy of good with one value replaced, so each variant differs from the accepted
    // baseline in a single field.
    auto with = [&](const char* name, const char* value) {
        auto m = good;
        m[name] = value;
        return m;
    };
    const std::map<std::string, std::string> upload{
        {"shextServer", "files.example.org"},
        {"shextPath", " /incoming "},
        {"shextFiles", "/home/u/a.txt|/home/u/b c.txt"}};
    // Stored under the upload host's own record; the upload case takes its port, user and password
    // from here, giving 2100, ann and pass.
    const std::map<std::string, std::string> account{
        {"port", "2100"}, {"username", "ann"}, {"password", "pass"}};
    using S = HandOverSource;
    using Lines = std::vector<std::string>;
    auto plainCase = [](const char* name, std::map<std::string, std::string> values) {
        Case c;
        c.name = name;
        c.scrambled = std::move(values);
        return c;
    };
    // Values stay unscrambled, which is how the shell upload writes its shext values and how the
    // consumed and unscrambled cases are planted.
    auto rawCase = [](const char* name, std::map<std::string, std::string> values) {
        Case c;
        c.name = name;
        c.plain = std::move(values);
        return c;
    };
    auto linkCase = [](const char* name, Lines lines, std::string lineEnd = "\n") {
        Case c;
        c.name = name;
        c.linkFile = std::move(lines);
        c.lineEnd = std::move(lineEnd);
        return c;
    };
    // Writes linkBytes to the file unchanged, for files that are not lines of scrambled text.
    auto brokenLinkCase = [](const char* name, std::string bytes) {
        Case c;
        c.name = name;
        c.linkBytes = std::move(bytes);
        return c;
    };
    // The length 13 is passed explicitly because the literal contains zero bytes, and the
    // pointer-only constructor would stop at the first one.
    const std::string programHead("\x7f"
                                  "ELF\2\1\1\0\0\xff\xfe\n\x90",
                                  13);
    // The only case with a record, which the test body looks up through plain.at("shextServer");
    // giving a record to a case without that key would throw.
    Case uploadKnown = rawCase("shell upload", upload);
    uploadKnown.record = account;
    return {
        plainCase("plain", good).accepts(S::Plain, "ftp.example.org", 2121, "joe", "pw", "/pub"),
        plainCase("plain, no folder", with("InitialDir", ""))
            .accepts(S::Plain, "ftp.example.org", 2121, "joe", "pw", "/"),
        plainCase("plain, port 65535", with("Port", "65535"))
            .accepts(S::Plain, "ftp.example.org", 65535, "joe", "pw", "/pub"),
        plainCase("plain, IPv6 address in brackets", with("Host", "[::1]"))
            .accepts(S::Plain, "::1", 2121, "joe", "pw", "/pub"),
        plainCase("plain, bare IPv6 address", with("Host", "2001:db8::5"))
            .accepts(S::Plain, "2001:db8::5", 2121, "joe", "pw", "/pub"),
        plainCase("plain, port 0", with("Port", "0")).refuses(S::Plain, kInit),
        plainCase("plain, port 65536", with("Port", "65536")).refuses(S::Plain, kInit),
        plainCase("plain, port not a number", with("Port", "21x")).refuses(S::Plain, kInit),
        plainCase("plain, no host", with("Host", "")).refuses(S::Plain, kInit),
        rawCase("plain, consumed before", {{"Port", "0"}}).refuses(S::Plain, kInit),
        plainCase("plain, SFTP", good)
            .withPlain("Protocol", "sftp")
            .accepts(S::Plain, "ftp.example.org", 2121, "joe", "pw", "/pub")
            .speaks(ConnectProtocol::Sftp),
        plainCase("plain, FTP with TLS required", good)
            .withPlain("Protocol", "ftps")
            .accepts(S::Plain, "ftp.example.org", 2121, "joe", "pw", "/pub")
            .speaks(ConnectProtocol::FtpOverTls),
        plainCase("plain, unknown protocol", good)
            .withPlain("Protocol", "gopher")
            .refuses(S::Plain, kInit),
        rawCase("plain, value not scrambled", {{"Host", "ftp.example.org"}, {"Port", "1C"}})
            .refuses(S::Plain, kInit),
        linkCase("link file, port 65534", {"h.example.org", "65534", "bob", "pw", " /web "})
            .accepts(S::LinkFile, "h.example.org", 65534, "bob", "pw", "/web"),
        linkCase("link file, Windows line ends, no folder", {"h.example.org", "21", "bob", "", ""},
                 "\r\n")
            .accepts(S::LinkFile, "h.example.org", 21, "bob", "", "/"),
        linkCase("link file, IPv6 address in brackets", {"[::1]", "21", "bob", "pw", "/"})
            .accepts(S::LinkFile, "::1", 21, "bob", "pw", "/"),
        linkCase("link file of an SFTP site", {"h.example.org", "22", "bob", "pw", "/", "sftp"})
            .accepts(S::LinkFile, "h.example.org", 22, "bob", "pw", "/")
            .speaks(ConnectProtocol::Sftp),
        // A link file that can't be used is named in the box, with what is wrong with it.
        linkCase("link file, unknown protocol", {"h.example.org", "22", "bob", "pw", "/", "ssh"})
            .refuses(S::LinkFile, "line 6 names no protocol this program speaks"),
        linkCase("link file, port 65535", {"h.example.org", "65535", "bob", "pw", "/"})
            .refuses(S::LinkFile, "the port \"65535\" is not a whole number from 1 to 65534"),
        linkCase("link file, no host", {"", "21", "bob", "pw", "/"})
            .refuses(S::LinkFile, "it names no host"),
        linkCase("link file, no user", {"h.example.org", "21", "", "pw", "/"})
            .refuses(S::LinkFile, "it names no user name"),
        linkCase("link file, two lines only", {"h.example.org", "21"})
            .refuses(S::LinkFile, "it names no user name"),
        brokenLinkCase("link file, empty", "").refuses(S::LinkFile, "it is empty"),
        brokenLinkCase("link file, binary", programHead)
            .refuses(S::LinkFile, "line 1 is not scrambled text (the file is damaged or is not a "
                                  "site link file)"),
        brokenLinkCase("link file, 200 kB on one line", std::string(200 * 1024, 'A'))
            .refuses(S::LinkFile, "it is larger than 65536 bytes"),
        rawCase("link file missing", {{"File", "/nonexistent/site.tlk"}})
            .refuses(S::LinkFile, "File doesn't exist"),
        uploadKnown.accepts(S::ShellUpload, "files.example.org", 2100, "ann", "pass", "/incoming",
                            "VUPL/home/u/a.txt|/home/u/b c.txt"),
        rawCase("shell upload, unknown host", upload).refuses(S::ShellUpload, kInit),
    };
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class HandOverTest : public ::testing::TestWithParam<Case> {
protected:
    // Each test gets a fresh registry file with savePasswords set, and the trace is cleared so
    // that debugLines holds only what this test's readHandOver wrote.
    void SetUp() override {
        platform::Registry reg(temp.file());
        reg.writeInt(kRootKey, "savePasswords", 1);
        Trace::instance().clear();
    }
    testsupport::TempRegistry temp;
    testsupport::TempDir dir;
};

// Runs once per entry of cases(): plant the hand-over, read it, compare the result, and check that
// the source was consumed even when the read halted.
TEST_P(HandOverTest, ReadsTheSourceAndConsumesIt) {
    const Case& c = GetParam();
    platform::Registry reg(temp.file());
    for (const auto& [name, value] : c.scrambled)
        reg.writeString(kConnectKey, name, scrambleText(value));
    for (const auto& [name, value] : c.plain)
        reg.writeString(kConnectKey, name, value);
    const std::string linkPath = dir.str() + "/site.tlk";
    if (c.linkFile || c.linkBytes) {
        std::ofstream out(linkPath, std::ios::binary);
        if (c.linkBytes)
            out << *c.linkBytes;
        else
            for (const auto& line : *c.linkFile)
                out << scrambleText(line) << c.lineEnd;
        // File is written only when the case planted a link file; the "link file missing" case
        // names a path through plain instead.
        reg.writeString(kConnectKey, "File", linkPath);
    }
    for (const auto& [name, value] : c.record)
        reg.writeString(hostKey(c.plain.at("shextServer")), name, scrambleText(value));

    const HandOver h = readHandOver(reg);

    EXPECT_EQ(h.source, c.source);
    EXPECT_EQ(h.halt, c.halt) << h.haltReason;
    // A refused link file that was actually written expects the full sentence, e.g. "The site link
    // file <dir>/site.tlk can't be used: it is empty."; the missing-file case and the other
    // sources compare the box as given.
    if (c.halt && (c.linkFile || c.linkBytes))
        EXPECT_EQ(h.errorBox,
                  "The site link file " + linkPath + " can't be used: " + c.errorBox + ".");
    else
        EXPECT_EQ(h.errorBox, c.errorBox);
    if (!c.halt) {
        EXPECT_EQ(h.info.host, c.host);
        EXPECT_EQ(h.info.port, c.port);
        EXPECT_EQ(h.info.username, c.user);
        EXPECT_EQ(h.info.password, c.password);
        EXPECT_EQ(h.info.initialDir, c.dir);
        EXPECT_EQ(h.pendingStartCommand, c.pending);
        EXPECT_EQ(h.protocol, c.protocol);
        EXPECT_TRUE(h.info.savePasswords);
    }
    // Whatever happened, the hand-over is gone.
    switch (c.source) {
    // A consumed plain hand-over keeps its values but empties them, sets Port to "0" and deletes
    // Protocol; "plain, consumed before" plants that leftover Port and must be refused.
    case HandOverSource::Plain:
        for (const char* name : {"Host", "Username", "Password", "InitialDir"}) {
            EXPECT_TRUE(reg.valueExists(kConnectKey, name)) << name;
            EXPECT_EQ(reg.readString(kConnectKey, name), "") << name;
        }
        EXPECT_EQ(reg.readString(kConnectKey, "Port"), "0");
        EXPECT_FALSE(reg.valueExists(kConnectKey, "Protocol"));
        break;
    // Only the File value is emptied here; the link file on disk is not checked.
    case HandOverSource::LinkFile:
        EXPECT_EQ(reg.readString(kConnectKey, "File"), "");
        break;
    // Unlike the plain source, the shell upload values are removed entirely, not left empty.
    case HandOverSource::ShellUpload:
        for (const char* name : {"shextServer", "shextPath", "shextFiles"})
            EXPECT_FALSE(reg.valueExists(kConnectKey, name)) << name;
        break;
    }
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'; "plain, port 0" becomes "plain__port_0", and two cases that map to the same name
// would clash.
INSTANTIATE_TEST_SUITE_P(Sources, HandOverTest, ::testing::ValuesIn(cases()),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             // The unsigned char cast keeps std::isalnum defined for bytes above
                             // 127.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Reuses the fixture's registry, temporary folder and cleared trace without the case parameter.
class HandOverTrace : public HandOverTest {};

TEST_F(HandOverTrace, TracesWhatWasReadButNeverThePassword) {
    platform::Registry reg(temp.file());
    for (const auto& [name, value] : std::map<std::string, std::string>{{"Host", "ftp.example.org"},
                                                                        {"Port", "21"},
                                                                        {"Username", "joe"},
                                                                        {"Password", "TopSecret"},
                                                                        {"InitialDir", "/pub"}})
        reg.writeString(kConnectKey, name, scrambleText(value));
    readHandOver(reg);
    const auto lines = Trace::instance().debugLines();
    ASSERT_FALSE(lines.empty());
    // The last trace line sums up what was read, with fields joined by "<>" and the password
    // replaced; the loop below then checks that no line holds the real password.
    EXPECT_NE(lines.back().find("read info: ftp.example.org<>21<>joe<>MASKED PASSWORD<>/pub"),
              std::string::npos)
        << lines.back();
    for (const auto& line : lines)
        EXPECT_EQ(line.find("TopSecret"), std::string::npos) << line;
}

TEST_F(HandOverTrace, AMissingLinkFileSaysSoInTheTrace) {
    platform::Registry reg(temp.file());
    reg.writeString(kConnectKey, "File", dir.str() + "/gone.tlk");
    readHandOver(reg);
    const auto lines = Trace::instance().debugLines();
    ASSERT_FALSE(lines.empty());
    // The missing file is reported on the first trace line, ahead of anything else the read
    // writes.
    EXPECT_NE(lines.front().find("File doesn't exist. HALT!"), std::string::npos);
}

TEST_F(HandOverTrace, ALinkFileIsPreferredAndLeavesAPendingUploadAlone) {
    platform::Registry reg(temp.file());
    const std::string file = dir.str() + "/site.tlk";
    // Three scrambled lines, then two empty ones for password and folder, so the link file alone
    // is a valid hand-over.
    std::ofstream(file) << scrambleText("h.example.org") << "\n"
                        << scrambleText("21") << "\n"
                        << scrambleText("bob") << "\n\n\n";
    reg.writeString(kConnectKey, "File", file);
    reg.writeString(kConnectKey, "shextServer", "files.example.org");
    const HandOver h = readHandOver(reg);
    EXPECT_EQ(h.source, HandOverSource::LinkFile);
    EXPECT_FALSE(h.halt) << h.haltReason;
    // The link file wins, and the upload's shextServer stays in the registry instead of being
    // consumed with it.
    EXPECT_EQ(reg.readString(kConnectKey, "shextServer"), "files.example.org");
}

} // namespace
