// The commands beyond the classic set, against real servers on 127.0.0.1 and ::1: MLSD listings
// against LIST, EPSV and EPRT data connections, the silent fall-backs, UTF-8 names, and the
// unchanged command sequence for a server that announces none of them.
#include "core/engine/DataChannel.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

using namespace servertest;

namespace {

void fillTree(const fs::path& root) {
    fs::create_directories(root / "pub" / "linux");
    fs::create_directories(root / "a folder with blanks");
    testsupport::writeFile(root / "readme.txt", "hello\n");
    testsupport::writeFile(root / "big.bin", testsupport::randomBytes(300000, 7));
    testsupport::writeFile(root / "empty", "");
}

using Row = std::tuple<std::string, std::int64_t, EntryKind>;

class ModernFtp : public testsupport::EngineFixture {
protected:
    // The rows of the current folder by name. (No links in these trees: pyftpdlib's MLSD
    // follows them and reports the target as a file, which is the server's choice.)
    std::map<std::string, Row> rows() const {
        std::map<std::string, Row> out;
        const auto listing = engine->listing();
        for (const auto& r : listing->rows())
            out[r.name] = {r.name, r.size, r.kind};
        return out;
    }
    int sent(const std::string& line) const { return window.countLine(line); }
    int sentStarting(const std::string& start) const {
        int n = 0;
        for (const auto& t : window.paneTexts())
            n += t.rfind(start, 0) == 0;
        return n;
    }
    // Debug-trace lines holding `text` (commands the pane does not show, such as FEAT).
    int traced(const std::string& text) const {
        int n = 0;
        for (const auto& line : Trace::instance().debugLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool capabilityShown(const std::string& line) const {
        return (engine->capabilitiesText() + "\n").find(line + "\n") != std::string::npos;
    }
    void stopEngine() {
        engine->quitRequested = true;
        engine->join();
        engine.reset();
        window.clear();
        Trace::instance().clear();
    }
    std::string home(const testsupport::FtpServer& s) const {
        std::string h = s.homePath();
        return h.back() == '/' ? h : h + '/';
    }
};

TEST(EpsvReply, Parsing) {
    struct Case {
        const char* line;
        int port; // -1: unusable
    } cases[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 Entering Extended Passive Mode (!!!65535!).", 65535},
        {"229 (|||1|)", 1},
        {"229 (|||0|)", -1},
        {"229 (|||65536|)", -1},
        {"229 (|||123456|)", -1},
        {"229 (||||)", -1},
        {"229 (|||12a|)", -1},
        {"229 (|!|12|)", -1},
        {"229 (111121)", -1},
        {"229 (|||12|", -1},
        {"229 Entering Extended Passive Mode", -1},
        {"229 (|2|::1|6446|)", -1},
    };
    for (const auto& c : cases) {
        const auto port = parseEpsvReply(c.line);
        if (c.port < 0)
            EXPECT_FALSE(port) << c.line;
        else
            EXPECT_EQ(port, std::optional<std::uint16_t>(c.port)) << c.line;
    }
    EXPECT_EQ(eprtArgument("::1", 2121), "|2|::1|2121|");
    EXPECT_EQ(eprtArgument("127.0.0.1", 2121), "|1|127.0.0.1|2121|");
}

// The same folder through MLSD and through LIST, on both address families: the same names,
// sizes and kinds; and vsftpd (LIST only) agrees.
TEST_F(ModernFtp, MlsdAndListGiveTheSameRows) {
    TempDir tree;
    fillTree(tree.path());
    std::map<std::string, Row> first;
    for (bool ipv6 : {false, true}) {
        for (bool mlsd : {true, false}) {
            SCOPED_TRACE(std::string(ipv6 ? "::1 " : "127.0.0.1 ") + (mlsd ? "MLSD" : "LIST"));
            PyFtpOptions o;
            o.ipv6 = ipv6;
            if (!mlsd)
                o.hideFeatures = {"MLST"};
            PyFtpServer server(o);
            fs::copy(tree.path(), server.root().path(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            useServer(server);
            ASSERT_TRUE(start()) << server.log();
            EXPECT_EQ(sent("MLSD"), mlsd ? 1 : 0);
            EXPECT_EQ(sent("LIST"), mlsd ? 0 : 1);
            const auto got = rows();
            EXPECT_EQ(got.size(), 5u);
            if (first.empty())
                first = got;
            else
                EXPECT_EQ(got, first);
            // Only MLSD times are exact.
            const auto listing = engine->listing();
            for (const auto& r : listing->rows())
                EXPECT_EQ(r.time.utc, mlsd) << r.name;
            stopEngine();
        }
    }
    for (bool ipv6 : {false, true}) {
        SCOPED_TRACE(std::string("vsftpd on ") + (ipv6 ? "::1" : "127.0.0.1"));
        VsftpdServer vsftpd(VsftpdOptions{ipv6, false});
        fs::copy(tree.path(), vsftpd.root().path(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        useServer(vsftpd);
        ASSERT_TRUE(start()) << vsftpd.log();
        run(cmd::ChangeDir{vsftpd.homePath()});
        EXPECT_EQ(sent("MLSD"), 0);
        EXPECT_EQ(rows(), first);
        stopEngine();
    }
}

// A server that lists MLST in FEAT but refuses MLSD is listed with LIST at once, and asked for
// MLSD only once a session.
TEST_F(ModernFtp, RefusedMlsdFallsBackToListForTheSession) {
    for (int passive : {1, 0}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        PyFtpOptions o;
        o.refuse = {"MLSD"};
        PyFtpServer server(o);
        fillTree(server.root().path());
        useServer(server, "*", passive);
        ASSERT_TRUE(start()) << server.log();
        EXPECT_EQ(rows().size(), 5u);
        run(cmd::ChangeDir{"/pub"});
        EXPECT_EQ(rows().size(), 1u);
        EXPECT_EQ(sent("MLSD"), 1);
        EXPECT_EQ(sent("LIST"), 2);
        EXPECT_TRUE(window.questionsAsked().empty());
        EXPECT_EQ(record.get().passive, passive) << "a refused MLSD is no fault of the mode";
        EXPECT_TRUE(capabilityShown("Folder listings: LIST (MLSD refused)"))
            << engine->capabilitiesText();
        stopEngine();
    }
}

// pyftpdlib's MLSD describes a link to a folder as a folder. Deleting it from such a listing
// removes the link and nothing of what it points to; walks list with LIST and see links.
TEST_F(ModernFtp, ALinkShownAsAFolderByMlsdIsNeverWalked) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    testsupport::writeFile(root / "keep/precious.txt", "mine");
    testsupport::writeFile(root / "tree/plain.txt", "p");
    fs::create_directory_symlink("keep", root / "link");
    fs::create_directory_symlink("../keep", root / "tree/inner");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    const auto listing = engine->listing();
    ASSERT_TRUE(listing->isFolder(listing->getDirListID("link")));
    run(cmd::Delete{{"D/link", "D/tree"}});
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_EQ(testsupport::readFile(root / "keep/precious.txt"), "mine");
}

// Downloads and uploads over EPSV (passive) and EPRT (active on IPv6) or PORT (active on IPv4)
// arrive byte for byte, on pyftpdlib and vsftpd.
TEST_F(ModernFtp, ExtendedDataConnectionsMoveFilesIntact) {
    const std::string payload = testsupport::randomBytes(1 << 20, 42);
    for (bool vsftpd : {false, true}) {
        for (bool ipv6 : {true, false}) {
            for (int passive : {1, 0}) {
                SCOPED_TRACE(std::string(vsftpd ? "vsftpd " : "pyftpdlib ") +
                             (ipv6 ? "::1 " : "127.0.0.1 ") + (passive ? "passive" : "active"));
                std::unique_ptr<testsupport::FtpServer> server;
                if (vsftpd)
                    server = std::make_unique<VsftpdServer>(VsftpdOptions{ipv6, false});
                else
                    server = std::make_unique<PyFtpServer>(PyFtpOptions{.ipv6 = ipv6});
                testsupport::writeFile(server->root().path() / "down.bin", payload);
                useServer(*server, "*", passive);
                ASSERT_TRUE(start()) << server->log();
                run(cmd::ChangeDir{home(*server)});
                TempDir local;
                run(cmd::Download{{home(*server) + "down.bin"}, local.str() + "/"});
                EXPECT_EQ(testsupport::readFile(local.path() / "down.bin"), payload);
                fs::rename(local.path() / "down.bin", local.path() / "up.bin");
                run(cmd::Upload{{(local.path() / "up.bin").string()}});
                EXPECT_EQ(testsupport::readFile(server->root().path() / "up.bin"), payload);
                if (passive) {
                    EXPECT_GE(sent("EPSV"), 3); // the listing, the download, the upload
                    EXPECT_EQ(sent("PASV"), 0);
                } else {
                    EXPECT_GE(sentStarting(ipv6 ? "EPRT |2|::1|" : "PORT 127,0,0,1,"), 3);
                    EXPECT_EQ(sentStarting(ipv6 ? "PORT" : "EPRT"), 0);
                }
                EXPECT_TRUE(window.questionsAsked().empty());
                stopEngine();
            }
        }
    }
}

// EPSV refused: PASV at once, without the mode question, and EPSV is not asked again.
TEST_F(ModernFtp, RefusedEpsvFallsBackToPasvSilently) {
    PyFtpOptions o;
    o.refuse = {"EPSV"};
    PyFtpServer server(o);
    testsupport::writeFile(server.root().path() / "f.bin", "data");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    TempDir local;
    run(cmd::Download{{"/f.bin"}, local.str() + "/"});
    EXPECT_EQ(testsupport::readFile(local.path() / "f.bin"), "data");
    EXPECT_EQ(sent("EPSV"), 1);
    EXPECT_EQ(sent("PASV"), 2);
    EXPECT_TRUE(window.questionsAsked().empty());
    for (const auto& q : window.events<Asked<ModeQuestion>>())
        EXPECT_NE(q.question.change, ModeSwitch::ToActive);
    EXPECT_EQ(record.get().passive, 1);
    EXPECT_TRUE(capabilityShown("Passive connections: PASV (EPSV refused)"))
        << engine->capabilitiesText();
}

// A server that announces none of the extensions gets the classic commands only, in the order
// they always went.
TEST_F(ModernFtp, ServerWithoutFeaturesGetsTheClassicSequence) {
    for (bool featAnswered : {false, true}) {
        SCOPED_TRACE(featAnswered ? "FEAT without extensions" : "no FEAT");
        testsupport::ScriptedFtpServer server;
        if (featAnswered)
            server.reply("FEAT", "211-Features:\r\n SIZE\r\n MDTM\r\n211 End");
        server.reply("PWD", "257 \"/\" is current.");
        server.data("LIST", "-rw-r--r-- 1 u g 5 Jan 01 2020 a.txt\r\n");
        useScripted(server.port(), 1);
        ASSERT_TRUE(start());
        EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(server.received(),
                  (std::vector<std::string>{"USER u", "PASS p", "TYPE I", "SYST", "REST 1",
                                            "REST 0", "FEAT", "PWD", "PASV", "LIST"}));
        EXPECT_TRUE(capabilityShown("Folder listings: LIST")) << engine->capabilitiesText();
        EXPECT_TRUE(capabilityShown("Passive connections: PASV")) << engine->capabilitiesText();
        stopEngine();
    }
}

// Names in Greek, Japanese and with emoji go down and up with the same bytes on disk; the
// servers announce UTF8 and are told "OPTS UTF8 ON".
TEST_F(ModernFtp, Utf8NamesTravelByteForByte) {
    const std::vector<std::string> names = {"\xce\xb1\xce\xb2\xce\xb3 \xce\xb4.txt",
                                            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt",
                                            "smile \xf0\x9f\x98\x80.bin"};
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        std::unique_ptr<testsupport::FtpServer> server;
        if (vsftpd)
            server = std::make_unique<VsftpdServer>(VsftpdOptions{false, true});
        else
            server = std::make_unique<PyFtpServer>();
        for (const auto& n : names)
            testsupport::writeFile(server->root().path() / n, "content of " + n);
        useServer(*server);
        ASSERT_TRUE(start()) << server->log();
        run(cmd::ChangeDir{home(*server)});
        EXPECT_EQ(traced("csockSendCommand: OPTS UTF8 ON"), 1);
        EXPECT_TRUE(capabilityShown("File names: UTF-8")) << engine->capabilitiesText();
        auto listed = this->names();
        std::sort(listed.begin(), listed.end());
        auto expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);

        TempDir local;
        std::vector<std::string> remote;
        for (const auto& n : names)
            remote.push_back(home(*server) + n);
        run(cmd::Download{remote, local.str() + "/"});
        std::vector<std::string> onDisk;
        for (const auto& e : fs::directory_iterator(local.path())) {
            onDisk.push_back(e.path().filename().string());
            EXPECT_EQ(testsupport::readFile(e.path()), "content of " + onDisk.back());
        }
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(onDisk, expected);

        fs::create_directories(server->root().path() / "up");
        run(cmd::ChangeDir{"" + home(*server) + "up/"});
        std::vector<std::string> local_;
        for (const auto& n : names)
            local_.push_back((local.path() / n).string());
        run(cmd::Upload{local_});
        for (const auto& n : names)
            EXPECT_EQ(testsupport::readFile(server->root().path() / "up" / n), "content of " + n);
        stopEngine();
    }
}

// On a UTF-8 server a name that is not UTF-8 is still the file's name: it is listed, downloaded
// renamed and deleted by its own bytes.
TEST_F(ModernFtp, InvalidUtf8NameKeepsItsBytes) {
    const std::string bad = "caf\xe9 \xff\xfe.bin";
    VsftpdServer server(VsftpdOptions{false, true});
    testsupport::writeFile(server.root().path() / bad, "latin-1 name");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    run(cmd::ChangeDir{home(server)});
    EXPECT_EQ(traced("csockSendCommand: OPTS UTF8 ON"), 1);
    EXPECT_EQ(names(), std::vector<std::string>{bad});
    TempDir local;
    run(cmd::Download{{home(server) + bad}, local.str() + "/"});
    EXPECT_EQ(testsupport::readFile(local.path() / bad), "latin-1 name");
    const std::string renamed = bad + " (2)";
    run(cmd::Rename{bad, renamed});
    EXPECT_EQ(testsupport::readFile(server.root().path() / renamed), "latin-1 name");
    run(cmd::Delete{{"F" + home(server) + renamed}});
    EXPECT_FALSE(fs::exists(server.root().path() / renamed));
}

} // namespace
