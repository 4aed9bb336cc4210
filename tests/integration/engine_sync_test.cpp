// Folder synchronisation through the engine ("-SYI" then "SYNC") against real servers: what is
// proposed, that both trees end alike, that a second run finds nothing, that Cancel leaves no
// partial file, and that a hostile listing cannot write outside the local folder.
#include "shared/SyncItems.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace servertest;

namespace {

using Tree = std::map<std::string, std::string>; // relative path -> content

// Every regular file below `root`; links are not followed and not listed.
Tree readTree(const fs::path& root) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        if (it->is_regular_file() && !it->is_symlink())
            tree[fs::relative(it->path(), root).string()] = readFile(it->path());
    return tree;
}

void setTime(const fs::path& path, std::int64_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void put(const fs::path& root, const std::string& rel, const std::string& content,
         std::int64_t seconds) {
    writeFile(root / rel, content);
    setTime(root / rel, seconds);
}

// Three hours ago on a whole minute: recent enough for listings to show the time of day.
std::int64_t baseTime() {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return (now - 3 * 3600) / 60 * 60;
}

enum class Direction { Newest, AllRemote, AllLocal };

struct Params {
    bool vsftpd;
    Direction direction;
};

void PrintTo(const Params& p, std::ostream* os) {
    *os << (p.vsftpd ? "vsftpd" : "pyftpdlib") << " " << static_cast<int>(p.direction);
}

std::string describe(const testing::TestParamInfo<Params>& info) {
    const char* d = info.param.direction == Direction::Newest      ? "Newest"
                    : info.param.direction == Direction::AllRemote ? "AllRemote"
                                                                   : "AllLocal";
    return std::string(info.param.vsftpd ? "vsftpd" : "pyftpdlib") + d;
}

class SyncFixture : public testsupport::EngineFixture {
protected:
    std::string remoteHome(const testsupport::FtpServer& s) const {
        std::string home = s.homePath();
        if (home.back() != '/')
            home += '/';
        return home;
    }
    // Runs "-SYI" and returns the list the wizard would show.
    std::vector<SyncItem> compare(const std::vector<std::string>& names, const fs::path& local) {
        const auto before = window.events<ev::SyncCompared>().size();
        run(cmd::SyncCompare{names, local.string() + "/"});
        const auto lists = window.events<ev::SyncCompared>();
        if (lists.size() != before + 1) {
            ADD_FAILURE() << "no list after -SYI";
            return {};
        }
        return lists.back().items;
    }
    static std::map<std::string, SyncAction> actions(const std::vector<SyncItem>& items,
                                                     const std::string& remoteBase) {
        std::map<std::string, SyncAction> out;
        for (const auto& i : items)
            out[i.remoteFolder.substr(remoteBase.size()) + i.name] = i.action;
        return out;
    }
};

class EngineSync : public SyncFixture, public testing::WithParamInterface<Params> {};

TEST_P(EngineSync, BothTreesEndAlikeAndASecondRunFindsNothing) {
    std::unique_ptr<testsupport::FtpServer> server;
    if (GetParam().vsftpd)
        server = std::make_unique<VsftpdServer>();
    else
        server = std::make_unique<PyFtpServer>();
    const fs::path remote = server->root().path();
    TempDir localDir;
    const fs::path local = localDir.path() / "mirror";
    const std::int64_t t0 = baseTime();

    put(remote, "same.txt", "same\n", t0);
    put(local, "same.txt", "same\n", t0 + 15);
    put(remote, "remote_newer.txt", "remote, second version\n", t0 + 600);
    put(local, "remote_newer.txt", "local, first\n", t0);
    put(remote, "local_newer.txt", "remote, first\n", t0);
    put(local, "local_newer.txt", "local, second version\n", t0 + 600);
    put(remote, "larger_local.txt", "01234", t0);
    put(local, "larger_local.txt", "0123456789", t0 + 20);
    put(remote, "remote_only.txt", "only there\n", t0);
    put(remote, "nested/deep/remote_deep.bin", randomBytes(200000, 7), t0);
    put(remote, "nested/both.txt", "nested remote v2\n", t0 + 120);
    put(local, "nested/both.txt", "nested local v1\n", t0);
    put(local, "local_only.txt", "only here\n", t0);
    put(local, "nested/local_nested.txt", "nested, only here\n", t0);
    put(local, "localdir/inner/x.bin", randomBytes(50000, 8), t0);
    // Links on the local side are never followed: neither a file outside nor a loop.
    TempDir outside;
    writeFile(outside.path() / "secret.txt", "not to be uploaded\n");
    fs::create_symlink(outside.path() / "secret.txt", local / "link_to_outside.txt");
    fs::create_directory_symlink(local / "localdir", local / "localdir/inner/loop");
    const Tree remoteBefore = readTree(remote);
    const Tree localBefore = readTree(local);

    useServer(*server);
    ASSERT_TRUE(start()) << server->log();
    const std::string base = remoteHome(*server);
    run(cmd::ChangeDir{base});
    // Everything in the folder, as the wizard sends it when nothing is selected.
    const std::vector<std::string> all = {"same.txt",         "remote_newer.txt", "local_newer.txt",
                                          "larger_local.txt", "remote_only.txt",  "nested"};
    std::vector<SyncItem> items = compare(all, local);
    // The remote side leads: files that are only here are never proposed.
    const std::map<std::string, SyncAction> want = {
        {"remote_newer.txt", SyncAction::Download},
        {"local_newer.txt", SyncAction::Upload},
        {"larger_local.txt", SyncAction::Upload},
        {"remote_only.txt", SyncAction::Download},
        {"nested/deep/remote_deep.bin", SyncAction::Download},
        {"nested/both.txt", SyncAction::Download},
    };
    EXPECT_EQ(actions(items, base), want);
    std::map<std::string, fs::file_time_type> localTimes;
    for (const char* rel : {"local_newer.txt", "larger_local.txt"})
        localTimes[rel] = fs::last_write_time(local / rel);
    EXPECT_EQ(window.count<ev::SyncComparing>() > 0, true);

    for (auto& item : items) {
        if (GetParam().direction == Direction::AllRemote)
            item.action = SyncAction::Download;
        else if (GetParam().direction == Direction::AllLocal)
            item.action = item.localExists ? SyncAction::Upload : SyncAction::Download;
    }
    run(cmd::SyncRun{syncActions(items)});
    const auto results = window.events<ev::SyncEntryDone>();
    ASSERT_EQ(results.size(), items.size());
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, SyncSucceeded) << r.text;
    ASSERT_EQ(window.events<ev::SyncDone>().size(), 1u);
    EXPECT_EQ(window.events<ev::SyncDone>().back().handled, static_cast<int>(items.size()));
    EXPECT_EQ(engine->currentPath(), base);

    const Tree remoteAfter = readTree(remote);
    Tree localAfter = readTree(local);
    // What is only here stays only here, untouched.
    for (const char* rel : {"local_only.txt", "nested/local_nested.txt", "localdir/inner/x.bin"}) {
        EXPECT_EQ(remoteAfter.count(rel), 0u) << rel;
        EXPECT_EQ(localAfter[rel], localBefore.at(rel)) << rel;
        localAfter.erase(rel);
    }
    EXPECT_EQ(remoteAfter, localAfter);
    EXPECT_EQ(localAfter.count("link_to_outside.txt"), 0u);
    EXPECT_FALSE(fs::exists(remote / "link_to_outside.txt"));
    EXPECT_FALSE(fs::exists(remote / "localdir/inner/loop"));
    // The copy that was chosen is the one both sides now hold.
    const Tree& winner = GetParam().direction == Direction::AllLocal ? localBefore : remoteBefore;
    EXPECT_EQ(localAfter.at("remote_newer.txt"), winner.at("remote_newer.txt"));
    EXPECT_EQ(localAfter.at("nested/both.txt"), winner.at("nested/both.txt"));
    if (GetParam().direction != Direction::AllRemote) {
        EXPECT_EQ(remoteAfter.at("local_newer.txt"), localBefore.at("local_newer.txt"));
    }

    // An upload never changes the local file, not even its time.
    for (const auto& [rel, time] : localTimes) {
        if (GetParam().direction != Direction::AllRemote) {
            EXPECT_EQ(fs::last_write_time(local / rel), time) << rel;
        }
    }

    // vsftpd cannot be told a file's time (no MFMT): what went up now looks newer there, and
    // the next run offers to bring the same bytes back once; after that both sides agree.
    std::vector<SyncItem> again = compare(all, local);
    for (const auto& item : again) {
        const std::string rel = item.remoteFolder.substr(base.size()) + item.name;
        EXPECT_TRUE(GetParam().vsftpd) << rel;
        EXPECT_EQ(item.action, SyncAction::Download) << rel;
        EXPECT_EQ(readFile(remote / rel), readFile(local / rel)) << rel;
    }
    if (!again.empty()) {
        run(cmd::SyncRun{syncActions(again)});
        EXPECT_TRUE(compare(all, local).empty());
    }
    engine->quitRequested = true;
    engine->join();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, EngineSync,
    testing::Values(Params{false, Direction::Newest}, Params{false, Direction::AllRemote},
                    Params{false, Direction::AllLocal}, Params{true, Direction::Newest},
                    Params{true, Direction::AllRemote}, Params{true, Direction::AllLocal}),
    describe);

class EngineSyncCancel : public SyncFixture, public testing::WithParamInterface<SyncAction> {};

// The old copy stays as it was, and no partial file is left on either side.
TEST_P(EngineSyncCancel, CancelHalfWayLeavesNoPartialFile) {
    PyFtpOptions slow;
    slow.slowDataBytesPerSec = 200000;
    PyFtpServer server(slow);
    TempDir localDir;
    const fs::path local = localDir.path();
    const std::int64_t t0 = baseTime();
    const bool down = GetParam() == SyncAction::Download;
    const std::string big = randomBytes(1'500'000, 9);
    put(server.root().path(), "big.bin", down ? big : "old remote copy", down ? t0 + 600 : t0);
    put(local, "big.bin", down ? "old local copy" : big, down ? t0 : t0 + 600);
    put(server.root().path(), "zz_next.txt", "next", t0);
    window.onEvent = [this](const SessionEvent& e) {
        const auto* p = std::get_if<ev::SyncFilePercent>(&e);
        if (p && p->percent >= 10)
            engine->command.interrupt(StopWord::Cancel);
    };
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    const std::vector<SyncItem> items = compare({"big.bin", "zz_next.txt"}, local);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].name, "big.bin");
    ASSERT_EQ(items[0].action, GetParam());
    run(cmd::SyncRun{syncActions(items)});

    const auto results = window.events<ev::SyncEntryDone>();
    ASSERT_EQ(results.size(), 1u); // the second file was never started
    EXPECT_EQ(results[0].outcome, SyncFailed);
    EXPECT_EQ(results[0].text, "Aborted.");
    ASSERT_EQ(window.events<ev::SyncDone>().size(), 1u);
    EXPECT_EQ(window.events<ev::SyncDone>().back().handled, 1);
    EXPECT_EQ(readFile(server.root().path() / "big.bin"), down ? big : "old remote copy");
    EXPECT_EQ(readFile(local / "big.bin"), down ? "old local copy" : big);
    EXPECT_FALSE(fs::exists(local / "zz_next.txt"));
    // Nothing else on either side: no file under a temporary name either.
    EXPECT_EQ(readTree(local).size(), 1u);
    EXPECT_EQ(readTree(server.root().path()).size(), 2u);
    engine->quitRequested = true;
    engine->join();
}

INSTANTIATE_TEST_SUITE_P(Directions, EngineSyncCancel,
                         testing::Values(SyncAction::Download, SyncAction::Upload),
                         [](const testing::TestParamInfo<SyncAction>& p) {
                             return p.param == SyncAction::Download ? "Download" : "Upload";
                         });

TEST_F(SyncFixture, HostileNamesNeverLeaveTheLocalFolder) {
    testsupport::ScriptedFtpServer server;
    server.data("LIST /", "drwxr-xr-x 2 u g 4096 Jan 12 10:30 evil\r\n"
                          "-rw-r--r-- 1 u g 5 Jan 12 10:30 ../top.txt\r\n");
    server.data("LIST /evil/", "-rw-r--r-- 1 u g 5 Jan 12 10:30 ../escape.txt\r\n"
                               "-rw-r--r-- 1 u g 5 Jan 12 10:30 ../../far.txt\r\n"
                               "-rw-r--r-- 1 u g 5 Jan 12 10:30 a/b.txt\r\n"
                               "-rw-r--r-- 1 u g 5 Jan 12 10:30 ok.txt\r\n");
    server.data("RETR", "hello");
    useScripted(server.port(), 1);
    ASSERT_TRUE(start());
    TempDir outer;
    const fs::path target = outer.path() / "deeper" / "target";
    fs::create_directories(target);
    const std::vector<SyncItem> items = compare({"evil", "../top.txt"}, target);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "ok.txt");
    run(cmd::SyncRun{syncActions(items)});
    EXPECT_EQ(readFile(target / "evil/ok.txt"), "hello");
    EXPECT_EQ(readTree(outer.path()), (Tree{{"deeper/target/evil/ok.txt", "hello"}}));
    for (const char* name : {"../escape.txt", "../../far.txt", "a/b.txt"})
        EXPECT_EQ(window.countLine(std::string("Skipping unsafe name: ") + name), 1) << name;
    // The top folder's row was named when its listing was left out of the window, and again
    // when the comparison was asked for it.
    EXPECT_EQ(window.countLine("Skipping unsafe name: ../top.txt"), 2);
    for (const auto& line : server.received())
        EXPECT_EQ(line.find(".."), std::string::npos) << line;
}

// The upload goes through a temporary name where the server allows it. A server whose rename
// will not replace a file, or that refuses the temporary name, gets the file under its own name;
// without MFMT the server keeps its own time and the local file is left exactly as it was.
TEST_F(SyncFixture, AnUploadLandsWhereRenamesCannotReplaceAndTheLocalFileStaysAsItWas) {
    const std::int64_t t0 = baseTime();
    struct Case {
        const char* what;
        bool scripted; // the scripted server refuses names that start with a dot
    } cases[] = {{"RNTO refused, no MFMT", false}, {"temporary name refused", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.clear();
        TempDir local;
        put(local.path(), "doc.txt", "new local text\n", t0 + 600);
        const auto localTime = fs::last_write_time(local.path() / "doc.txt");
        PyFtpOptions options;
        options.refuse = {"RNTO"};
        options.hideFeatures = {"MFMT"};
        std::unique_ptr<PyFtpServer> py;
        std::mutex storedLock; // what the scripted server stored, by name
        std::map<std::string, std::string> stored;
        testsupport::ScriptedFtpServer scripted;
        if (c.scripted) {
            scripted.data("LIST /", "-rw-r--r-- 1 u g 3 Jan 12 10:30 doc.txt\r\n");
            scripted.reply("DELE", "550 No such file.");
            scripted.handle(
                "STOR", [&](testsupport::ScriptedFtpServer::Conn& conn, const std::string& line) {
                    if (line.rfind("STOR .", 0) == 0) {
                        conn.control.writeLine("553 Names starting with a dot are not allowed.");
                        return;
                    }
                    conn.control.writeLine("150 Send it.");
                    auto data = conn.openData();
                    std::string bytes;
                    data.receiveTo([&](const char* b, std::size_t n) { bytes.append(b, n); });
                    std::lock_guard guard(storedLock);
                    stored[line.substr(5)] = bytes;
                    conn.control.writeLine("226 Stored.");
                });
            useScripted(scripted.port(), 1);
        } else {
            py = std::make_unique<PyFtpServer>(options);
            put(py->root().path(), "doc.txt", "old", t0);
            useServer(*py);
        }
        ASSERT_TRUE(start());
        const std::vector<SyncItem> items = compare({"doc.txt"}, local.path());
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0].action, SyncAction::Upload);
        run(cmd::SyncRun{syncActions(items)});
        const auto results = window.events<ev::SyncEntryDone>();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, SyncSucceeded) << results[0].text;
        if (c.scripted) {
            std::lock_guard guard(storedLock);
            EXPECT_EQ(stored, (Tree{{"doc.txt", "new local text\n"}}));
        } else {
            EXPECT_EQ(readTree(py->root().path()), (Tree{{"doc.txt", "new local text\n"}}));
        }
        EXPECT_EQ(fs::last_write_time(local.path() / "doc.txt"), localTime);
        EXPECT_EQ(readTree(local.path()), (Tree{{"doc.txt", "new local text\n"}}));
        engine->quitRequested = true;
        engine->join();
    }
}

// A folder the server will not let us into is named and left out; its listing is never taken
// for the one of another folder. A local link where a folder belongs is not written through.
TEST_F(SyncFixture, FoldersThatCannotBeUsedAreSkipped) {
    PyFtpOptions options;
    options.noEntry = {"locked"};
    PyFtpServer server(options);
    const std::int64_t t0 = baseTime();
    put(server.root().path(), "locked/inside.txt", "inside", t0);
    put(server.root().path(), "open/file.txt", "open", t0);
    put(server.root().path(), "linked/file.txt", "through a link", t0);
    TempDir local, outside;
    put(local.path(), "locked/mine.txt", "mine", t0);
    fs::create_directory_symlink(outside.path(), local.path() / "linked");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    const std::vector<SyncItem> items = compare({"locked", "open", "linked"}, local.path());
    EXPECT_EQ(actions(items, "/"),
              (std::map<std::string, SyncAction>{{"open/file.txt", SyncAction::Download}}));
    EXPECT_EQ(window.countLine("Skipping folder: /locked/ (cannot enter)"), 1);
    EXPECT_EQ(window.countLine("Skipping folder: " + local.str() + "/linked/ (not a folder here)"),
              1);
    run(cmd::SyncRun{syncActions(items)});
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(readFile(local.path() / "open/file.txt"), "open");
    engine->quitRequested = true;
    engine->join();
}

} // namespace
