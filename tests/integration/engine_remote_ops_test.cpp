// Changes to the server's files through the session engine (make folder, rename, delete, copy
// and move on the server) and the commands the user talks to the server with, against real
// servers.
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"
#include "support/ServerTestNames.h"

#include <filesystem>
#include <map>
#include <mutex>

using namespace servertest;

namespace {

using Tree = std::map<std::string, std::string>;

// Writes each relative path below root with its content, in the map's sorted order.
void writeTree(const fs::path& root, const Tree& tree) {
    for (const auto& [rel, content] : tree)
        writeFile(root / rel, content);
}

// A missing file aborts only this helper, not the calling test. Contents are compared with ==, so
// on a mismatch only the relative name is printed.
void expectTree(const fs::path& root, const Tree& tree) {
    for (const auto& [rel, content] : tree) {
        ASSERT_TRUE(fs::exists(root / rel)) << (root / rel);
        EXPECT_TRUE(readFile(root / rel) == content) << rel;
    }
}

class EngineRemoteOps : public testsupport::EngineFixture {
protected:
    // vsftpd takes no options; they apply only to pyftpdlib.
    static std::unique_ptr<FtpServer> serve(bool vsftpd, const PyFtpOptions& options = {}) {
        if (vsftpd)
            return std::make_unique<VsftpdServer>();
        return std::make_unique<PyFtpServer>(options);
    }
    // Logs in and goes to the served folder.
    void startIn(const FtpServer& s) {
        // Clearing the recordings makes every later count refer to this server only. The hook
        // routes pane lines to onPaneLine so triggers set with when() can fire.
        window.clear();
        window.onEvent = [this](const SessionEvent& e) { onPaneLine(e); };
        useServer(s);
        ASSERT_TRUE(start()) << s.log();
        // remote(s, "") is the home folder with a trailing slash, so the session starts in the
        // served folder.
        run(cmd::ChangeDir{remote(s, "")});
    }
    // Joins homePath and rel with exactly one slash. For example, "/srv" and "a" give "/srv/a",
    // and "/" and "" give "/".
    static std::string remote(const FtpServer& s, const std::string& rel) {
        std::string home = s.homePath();
        if (home.back() != '/')
            home += '/';
        return home + rel;
    }
    // Runs `act` on the engine's thread at the first pane line `pred` holds for: the moment a
    // user would press a button, without racing the engine.
    void when(std::function<bool(const std::string&)> pred, std::function<void()> act) {
        // A single pending trigger: a later call replaces one that has not fired yet.
        std::lock_guard guard(triggerLock_);
        triggerPred_ = std::move(pred);
        triggerAct_ = std::move(act);
    }
    void onPaneLine(const SessionEvent& e) {
        const auto* line = std::get_if<ev::PaneLine>(&e);
        // Events other than pane lines are ignored.
        if (!line)
            return;
        const std::string& text = line->text;
        std::function<void()> act;
        {
            std::lock_guard guard(triggerLock_);
            // The predicate runs under the lock, and only while an action is pending. Its side
            // effects, such as a counter, therefore happen only until it first returns true.
            if (triggerAct_ && triggerPred_(text)) {
                act = std::move(triggerAct_);
                // Clearing the action makes the trigger fire at most once.
                triggerAct_ = nullptr;
            }
        }
        // The action runs outside the lock, so it may call when() again without deadlocking.
        if (act)
            act();
    }
    int countStarting(const std::string& prefix) const {
        int n = 0;
        for (const auto& line : window.paneTexts())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> errorBoxes() const {
        std::vector<std::string> out;
        // Only questions tagged "error:" are error boxes; the six-character tag is stripped off.
        for (const auto& q : window.questionsAsked())
            if (q.rfind("error:", 0) == 0)
                out.push_back(q.substr(6));
        return out;
    }
    std::vector<std::string> deleteWindowNames() const {
        std::vector<std::string> out;
        // Names in the order the engine reported each item to the delete window.
        for (const auto& e : window.events<ev::Deleting>())
            out.push_back(e.name);
        return out;
    }
    std::vector<std::intptr_t> deleteWindowShown() const {
        std::vector<std::intptr_t> out;
        // One entry for each show (1) or hide (0) of the delete window, in order.
        for (const auto& e : window.events<ev::DeleteWindow>())
            out.push_back(e.shown ? 1 : 0);
        return out;
    }
    bool listed(const std::string& name) const {
        // Looks the name up in the fixture's names() listing.
        const auto all = names();
        return std::find(all.begin(), all.end(), name) != all.end();
    }
    void stopEngine() {
        // Sets the quit flag and waits for the engine thread to end, before the server it used is
        // destroyed.
        engine->quitRequested = true;
        engine->join();
    }
    // Guards triggerPred_ and triggerAct_, which the test thread sets in when() and the engine
    // thread reads in onPaneLine.
    std::mutex triggerLock_;
    std::function<bool(const std::string&)> triggerPred_;
    std::function<void()> triggerAct_;

    // Temporary copies left in the work folder.
    int temporaryFolders() const {
        // Leftover copies are entries whose names start with "TMP". If the folder is missing, the
        // iterator sets ec, the loop does not run, and the count is 0.
        const fs::path work = temp.dir() / "cache/Vorsen/Tandrel/1.2";
        int n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
            n += it->path().filename().string().rfind("TMP", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(EngineRemoteOps, MakesFoldersAndRenamesAndSaysWhenTheServerRefuses) {
    // Every step runs against both servers, each with a fresh server and session.
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        auto server = serve(vsftpd);
        const fs::path root = server->root().path();
        writeFile(root / "old.txt", "old\n");
        startIn(*server);

        run(cmd::MakeFolder{"made"});
        EXPECT_TRUE(fs::is_directory(root / "made"));
        EXPECT_EQ(window.countLine("MKD made"), 1);
        EXPECT_TRUE(errorBoxes().empty());
        // Making the same folder again fails. This is the first error box, since the list was
        // empty after the first MKD.
        run(cmd::MakeFolder{"made"});
        EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Cannot create 'made': Access denied."});

        // A new name with blanks and a pipe must be sent unchanged in RNTO.
        run(cmd::Rename{"old.txt", "new | name.txt"});
        EXPECT_FALSE(fs::exists(root / "old.txt"));
        EXPECT_EQ(readFile(root / "new | name.txt"), "old\n");
        EXPECT_EQ(window.countLine("RNFR old.txt"), 1);
        EXPECT_EQ(window.countLine("RNTO new | name.txt"), 1);

        // A refused old name: no RNTO follows it.
        run(cmd::Rename{"missing.txt", "other.txt"});
        EXPECT_EQ(window.countLine("RNFR missing.txt"), 1);
        EXPECT_EQ(window.countLine("RNTO other.txt"), 0);
        // back(), because the MKD error box is still first in the list.
        EXPECT_EQ(errorBoxes().back(), "Cannot rename missing.txt: Access denied.");
        EXPECT_FALSE(fs::exists(root / "other.txt"));
        stopEngine();
    }
}

TEST_F(EngineRemoteOps, DeletesFilesAndTreesWithTheExactSummary) {
    struct Case {
        const char* what;
        Tree files;
        std::vector<std::string> folders; // made empty
        // Each item is a type letter, D for folder or F for file, followed by the path below the
        // served folder.
        std::vector<std::string> items;   // type letter and path below the root
        const char* summary;
    };
    const Case cases[] = {
        {"two files and an empty folder in a folder",
         {{"box/one.txt", "1"}, {"box/two.txt", "22"}},
         {"box/empty"},
         {"Dbox"},
         "2 files and 2 folders deleted."},
        {"one file", {{"single.txt", "s"}}, {}, {"Fsingle.txt"}, "1 file deleted."},
        {"a name holding the separators",
         {{"odd|na>me%7C.txt", "o"}},
         {},
         {"Fodd|na>me%7C.txt"},
         "1 file deleted."},
        {"one empty folder", {}, {"hollow"}, {"Dhollow"}, "1 folder deleted."},
        {"files and a nested tree",
         {{"a.txt", "a"}, {"t/b.txt", "b"}, {"t/u/c.txt", "c"}, {"t/u/v/d.txt", "d"}},
         {},
         {"Fa.txt", "Dt"},
         "4 files and 3 folders deleted."},
    };
    // For each server all cases run in one session, one after another; their names do not overlap.
    for (bool vsftpd : {false, true}) {
        auto server = serve(vsftpd);
        const fs::path root = server->root().path();
        startIn(*server);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(vsftpd ? "vsftpd: " : "pyftpdlib: ") + c.what);
            writeTree(root, c.files);
            for (const auto& f : c.folders)
                fs::create_directories(root / f);
            // Reloading makes the listing show the new entries, so the later listed() checks are
            // meaningful.
            run(cmd::Reload{});
            std::vector<std::string> items;
            for (const auto& item : c.items)
                items.push_back(item.substr(0, 1) + remote(*server, item.substr(1)));
            // Counts taken before the delete, so each case checks only what its own delete added.
            const int shown = static_cast<int>(deleteWindowShown().size());
            const int summaries = window.countLine(c.summary);
            run(cmd::Delete{items});

            for (const auto& item : c.items) {
                EXPECT_FALSE(fs::exists(root / item.substr(1))) << item;
                EXPECT_FALSE(listed(item.substr(1))) << item;
            }
            EXPECT_EQ(window.countLine(c.summary), summaries + 1);
            // The summary must also be the last pane line, in black.
            EXPECT_EQ(window.paneLines().back(),
                      (testsupport::RecordingWindowPort::Line{c.summary, PaneColor::Black}));
            const auto visibility = deleteWindowShown();
            // Each delete shows the window once and hides it once: two new events, the first 1 and
            // the last 0.
            ASSERT_EQ(visibility.size(), static_cast<std::size_t>(shown + 2));
            EXPECT_EQ(visibility[static_cast<std::size_t>(shown)], 1);
            EXPECT_EQ(visibility.back(), 0);
        }
        // The window was told each name as it went.
        const auto names = deleteWindowNames();
        // Names from several cases, including folders and d.txt from the deepest folder, prove
        // each item was reported.
        for (const char* name : {"one.txt", "two.txt", "empty", "box", "single.txt", "d.txt"})
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_EQ(window.countLine("Delete cancelled or failed."), 0);
        stopEngine();
    }
}

TEST_F(EngineRemoteOps, ALinkInATreeIsDeletedAndNeverFollowed) {
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        auto server = serve(vsftpd);
        const fs::path root = server->root().path();
        writeTree(root, {{"keep/precious.txt", "mine"}, {"tree/plain.txt", "p"}});
        fs::create_directory_symlink("../keep", root / "tree/link");
        startIn(*server);
        // The summary counts plain.txt and the link as 2 files and tree as the 1 folder, so the
        // link is deleted as a file.
        run(cmd::Delete{{"D" + remote(*server, "tree")}});
        // symlink_status, so even a link left behind would count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
        EXPECT_EQ(readFile(root / "keep/precious.txt"), "mine");
        EXPECT_EQ(window.countLine("2 files and 1 folder deleted."), 1);
        stopEngine();
    }
}

// Some servers list a link to a folder as a folder. Where the server says it really is (PWD
// after CWD) tells: a folder outside the tree being deleted is never listed or emptied.
TEST_F(EngineRemoteOps, ATreeDeleteNeverEntersAFolderThatIsReallyElsewhere) {
    // Where each folder really is. The server's thread is the only one to touch `cwd`, and the
    // server stops before either goes.
    const std::map<std::string, std::string> real = {
        {"/", "/"}, {"/tree/", "/tree"}, {"/tree/sub/", "/tree/sub"}, {"/tree/link/", "/keep"}};
    // The CWD handler sets this and the PWD handler reads it.
    std::string cwd = "/";
    testsupport::ScriptedFtpServer server;
    // The server lists link as an ordinary folder, so only the PWD reply can show that it leads
    // elsewhere.
    server.data("LIST /tree/", "drwxr-xr-x 2 u g 4096 Jan 12 10:30 link\r\n"
                               "drwxr-xr-x 2 u g 4096 Jan 12 10:30 sub\r\n"
                               "-rw-r--r-- 1 u g 5 Jan 12 10:30 plain.txt\r\n");
    server.data("LIST /tree/sub/", "-rw-r--r-- 1 u g 5 Jan 12 10:30 inner.txt\r\n");
    server.data("LIST /tree/link/", "-rw-r--r-- 1 u g 5 Jan 12 10:30 precious.txt\r\n");
    server.handle("CWD", [&](testsupport::ScriptedFtpServer::Conn& c, const std::string& line) {
        // Drops the "CWD " prefix and adds a trailing slash so the path matches the keys of real.
        cwd = line.substr(4);
        if (cwd.back() != '/')
            cwd += '/';
        c.control.writeLine("250 Changed.");
    });
    server.handle("PWD", [&](testsupport::ScriptedFtpServer::Conn& c, const std::string&) {
        const auto it = real.find(cwd);
        // A folder missing from real is reported where CWD put it.
        c.control.writeLine("257 \"" + (it == real.end() ? cwd : it->second) + "\" is current.");
    });
    server.reply("DELE", "250 Deleted.");
    // Every RMD is answered with 550, while DELE always succeeds.
    server.reply("RMD", "550 Directory not empty.");
    useScripted(server.port(), 1);
    ASSERT_TRUE(start());
    run(cmd::Delete{{"D/tree"}});
    std::vector<std::string> deletes;
    for (const auto& line : server.received()) {
        if (line.rfind("DELE ", 0) == 0 || line.rfind("RMD ", 0) == 0)
            deletes.push_back(line);
        // No line the server received may mention precious.txt, so the link folder was never
        // listed or emptied.
        EXPECT_EQ(line.find("precious"), std::string::npos) << line;
    }
    // The deepest items go first: inner.txt, then sub, then plain.txt, then tree. The link gets
    // neither DELE nor RMD.
    EXPECT_EQ(deletes, (std::vector<std::string>{"DELE /tree/sub/inner.txt", "RMD /tree/sub",
                                                 "DELE /tree/plain.txt", "RMD /tree"}));
    EXPECT_EQ(window.countLine("Skipping folder: /tree/link/ (leads outside /tree/)"), 1);
    stopEngine();
}

TEST_F(EngineRemoteOps, AFolderThatCannotBeEnteredGoesWhenItIsEmpty) {
    PyFtpOptions options;
    options.noEntry = {"closed"};
    PyFtpServer server(options);
    startIn(server);
    // The delete cannot list the folder's contents, so it skips entering it and removes it with
    // RMD, which succeeds because it is empty.
    run(cmd::Delete{{"D/closed"}});
    EXPECT_FALSE(fs::exists(server.root().path() / "closed"));
    EXPECT_EQ(window.countLine("Skipping folder: /closed/ (cannot enter)"), 1);
    EXPECT_EQ(window.paneLines().back(),
              (testsupport::RecordingWindowPort::Line{"1 folder deleted.", PaneColor::Black}));
    stopEngine();
}

TEST_F(EngineRemoteOps, CancelInTheDeleteWindowStopsBeforeTheNextItem) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    constexpr int kFiles = 20;
    for (int i = 0; i < kFiles; ++i)
        writeFile(root / "many" / ("f" + std::to_string(i) + ".txt"), "x");
    startIn(server);
    // Cancel while the third file is being deleted: that one goes, no other does.
    int seen = 0;
    // ++seen runs only for DELE lines because of &&. On the third one, CancelDelete is raised on
    // the engine's thread while that file is being deleted.
    when([&](const std::string& line) { return line.rfind("DELE /many/", 0) == 0 && ++seen == 3; },
         [&] { engine->command.interrupt(StopWord::CancelDelete); });
    run(cmd::Delete{{"D" + remote(server, "many")}});

    int left = 0;
    for (const auto& entry : fs::directory_iterator(root / "many")) {
        (void)entry;
        ++left;
    }
    // The third file goes and the cancel stops the rest: 20 - 3 = 17 files are left.
    EXPECT_EQ(left, kFiles - 3);
    EXPECT_EQ(countStarting("DELE /many/"), 3);
    // No RMD, so the folder stays and is still listed.
    EXPECT_EQ(countStarting("RMD "), 0);
    EXPECT_EQ(window.paneLines().back(), (testsupport::RecordingWindowPort::Line{
                                             "Delete cancelled or failed.", PaneColor::Red}));
    EXPECT_EQ(deleteWindowShown(), (std::vector<std::intptr_t>{1, 0}));
    EXPECT_TRUE(listed("many"));
    // After the cancel the engine is back in "/".
    EXPECT_EQ(engine->currentPath(), "/");
    // The next command runs as usual.
    run(cmd::Delete{{"D" + remote(server, "many")}});
    EXPECT_FALSE(fs::exists(root / "many"));
    // The second delete removes the 17 files left and then the folder.
    EXPECT_EQ(window.paneLines().back().text, "17 files and 1 folder deleted.");
    stopEngine();
}

TEST_F(EngineRemoteOps, AFileThatWillNotGoStopsTheWholeDelete) {
    PyFtpOptions options;
    // The server refuses deletes in tree/deep/locked, so c.txt cannot go.
    options.noDelete = {"tree/deep/locked"};
    PyFtpServer server(options);
    const fs::path root = server.root().path();
    writeTree(root, {{"tree/a.txt", "a"},
                     {"tree/deep/b.txt", "b"},
                     {"tree/deep/locked/c.txt", "c"},
                     {"after.txt", "after"}});
    startIn(server);
    // The tree comes before after.txt, so the refusal happens before the second item is reached.
    run(cmd::Delete{{"D/tree", "F/after.txt"}});
    EXPECT_EQ(errorBoxes(),
              std::vector<std::string>{"Cannot delete '/tree/deep/locked/c.txt': Access denied."});
    EXPECT_TRUE(fs::exists(root / "tree/deep/locked/c.txt"));
    // Nothing after the refusal was touched: no folder removed, no later item deleted.
    EXPECT_TRUE(fs::exists(root / "after.txt"));
    // The refusal stops everything: no folder is removed and after.txt is never sent a DELE.
    EXPECT_EQ(countStarting("RMD "), 0);
    EXPECT_EQ(window.countLine("DELE /after.txt"), 0);
    EXPECT_EQ(window.paneLines().back(), (testsupport::RecordingWindowPort::Line{
                                             "Delete cancelled or failed.", PaneColor::Red}));
    EXPECT_EQ(deleteWindowShown().back(), 0);
    stopEngine();
}

TEST_F(EngineRemoteOps, CopiesAndMovesANestedTreeOnTheServer) {
    const Tree tree = {
        {"tree/a.txt", "alpha\n"},
        {"tree/empty.bin", ""},
        {"tree/sub/b.bin", randomBytes(300000, 1)},
        {"tree/sub/deeper/c.bin", randomBytes(70000, 2)},
        {"tree/name with blanks.txt", "blanks\n"},
    };
    const std::string top = randomBytes(5000, 3);
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        auto server = serve(vsftpd);
        const fs::path root = server->root().path();
        writeTree(root / "src", tree);
        writeFile(root / "src/top.bin", top);
        fs::create_directories(root / "src/tree/sub/empty");
        fs::create_directories(root / "copy");
        fs::create_directories(root / "moved");
        startIn(*server);
        // With top.bin, the items hold 6 files. tree, sub, deeper and sub/empty make 4 folders,
        // which is the move's delete summary below.
        const std::vector<std::string> items = {"D" + remote(*server, "src/tree"),
                                                "F" + remote(*server, "src/top.bin")};

        run(cmd::CopyOnServer{items, remote(*server, "copy/")});
        expectTree(root / "copy", tree);
        expectTree(root / "src", tree);
        EXPECT_EQ(readFile(root / "copy/top.bin"), top);
        EXPECT_TRUE(fs::is_directory(root / "copy/tree/sub/empty"));
        // After the copy the engine is in the destination folder.
        EXPECT_EQ(engine->currentPath(), remote(*server, "copy/"));
        EXPECT_TRUE(listed("tree"));
        // No temporary copies are left in the work folder.
        EXPECT_EQ(temporaryFolders(), 0);

        // The third argument true turns the copy into a move: the source is deleted after the
        // copy.
        run(cmd::CopyOnServer{items, remote(*server, "moved/"), true});
        expectTree(root / "moved", tree);
        EXPECT_EQ(readFile(root / "moved/top.bin"), top);
        EXPECT_TRUE(fs::is_directory(root / "moved/tree/sub/empty"));
        EXPECT_FALSE(fs::exists(root / "src/tree"));
        EXPECT_FALSE(fs::exists(root / "src/top.bin"));
        EXPECT_EQ(window.countLine("6 files and 4 folders deleted."), 1);
        EXPECT_EQ(engine->currentPath(), remote(*server, "moved/"));
        EXPECT_EQ(temporaryFolders(), 0);
        // No overwrite questions are asked, because the destination folders start out empty.
        EXPECT_TRUE(window.overwriteQuestions().empty());
        EXPECT_TRUE(errorBoxes().empty());
        stopEngine();
    }
}

// A copy or move that the transfer window's Cancel stops at a given file.
class EngineRemoteOpsCancelled : public EngineRemoteOps {
protected:
    void SetUp() override {
        EngineRemoteOps::SetUp();
        // Each test gets a new pyftpdlib server holding the source tree and an empty dest folder,
        // and a session already in it.
        server = std::make_unique<PyFtpServer>();
        writeTree(server->root().path(), source);
        fs::create_directories(server->root().path() / "dest");
        startIn(*server);
    }
    void cancelAt(const std::string& line) {
        // The line is captured by value because the trigger fires long after cancelAt returns. It
        // fires only on a pane line exactly equal to it.
        when([line](const std::string& l) { return l == line; },
             [this] { engine->cancelRequested = true; });
    }
    const Tree source = {
        {"src/one/x.bin", randomBytes(20000, 4)},
        {"src/one/y.bin", randomBytes(100000, 5)},
        {"src/two.bin", randomBytes(50000, 6)},
        {"src/three.bin", randomBytes(10000, 7)},
    };
    // Uploads take the files named first, then what is in the folders.
    const std::vector<std::string> items = {"D/src/one", "F/src/two.bin", "F/src/three.bin"};
    std::unique_ptr<PyFtpServer> server;
};

TEST_F(EngineRemoteOpsCancelled, AMoveCancelledHalfWayDeletesOnlyWhatWasCopied) {
    const fs::path root = server->root().path();
    // The two files are over, and so is half of the folder.
    cancelAt("STOR y.bin");
    run(cmd::CopyOnServer{items, "/dest/", true});

    expectTree(root / "dest", {{"two.bin", source.at("src/two.bin")},
                               {"three.bin", source.at("src/three.bin")},
                               {"one/x.bin", source.at("src/one/x.bin")}});
    // Only the two files that went over whole lose their source.
    EXPECT_FALSE(fs::exists(root / "src/two.bin"));
    EXPECT_FALSE(fs::exists(root / "src/three.bin"));
    // The folder did not go over whole, so all of it stays.
    expectTree(root, {{"src/one/x.bin", source.at("src/one/x.bin")},
                      {"src/one/y.bin", source.at("src/one/y.bin")}});
    EXPECT_EQ(window.countLine("Upload cancelled or failed!"), 1);
    // The move's deletion of the two sources is the last pane line.
    EXPECT_EQ(window.paneLines().back(),
              (testsupport::RecordingWindowPort::Line{"2 files deleted.", PaneColor::Black}));
    EXPECT_EQ(engine->currentPath(), "/dest/");
    EXPECT_EQ(temporaryFolders(), 0);
    stopEngine();
}

TEST_F(EngineRemoteOpsCancelled, ACopyOrMoveCancelledWhileDownloadingUploadsAndDeletesNothing) {
    const fs::path root = server->root().path();
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        // Each pass starts with empty recordings, and the one-shot trigger is armed again.
        window.clear();
        // The cancel comes while the files are still being downloaded, before anything is
        // uploaded.
        cancelAt("RETR /src/two.bin");
        run(cmd::CopyOnServer{items, "/dest/", move});
        EXPECT_EQ(countStarting("STOR "), 0);
        EXPECT_EQ(countStarting("DELE "), 0);
        // Nothing was uploaded and nothing deleted, for the copy as for the move.
        EXPECT_TRUE(fs::is_empty(root / "dest"));
        expectTree(root, source);
        EXPECT_EQ(temporaryFolders(), 0);
        EXPECT_EQ(window.countLine("Downloaded cancelled."), 1);
    }
    stopEngine();
}

TEST_F(EngineRemoteOps, ServerHelpGoesOnlyToItsWindow) {
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        auto server = serve(vsftpd);
        startIn(*server);
        const std::size_t paneBefore = window.paneLines().size();
        run(cmd::ServerHelp{});
        // The help reply adds nothing to the pane.
        EXPECT_EQ(window.paneLines().size(), paneBefore);
        const auto shown = window.events<ev::ServerHelpWindow>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].shown);
        const auto updates = window.events<ev::ServerHelp>();
        ASSERT_EQ(updates.size(), 1u);
        const auto lines = updates[0].lines;
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "HELP");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2].substr(0, 4), "214-");
        EXPECT_EQ(lines.back().substr(0, 4), "214 ");
        // The window asked for it after it was shown.
        using testsupport::RecordingWindowPort;
        // The event that shows the window must come before the one that fills it with the help
        // text.
        const auto kinds = window.kinds();
        EXPECT_LT(
            std::find(kinds.begin(), kinds.end(),
                      RecordingWindowPort::kindOf<ev::ServerHelpWindow>()),
            std::find(kinds.begin(), kinds.end(), RecordingWindowPort::kindOf<ev::ServerHelp>()));
        stopEngine();
    }
}

TEST_F(EngineRemoteOps, UserCommandsAreSentAsTypedUnlessTheyHoldALineBreak) {
    struct Case {
        std::string line;
        std::vector<testsupport::RecordingWindowPort::Line> expected; // the pane's new lines
    };
    PyFtpServer server;
    // If either of the line-break commands reached the server, its DELE would remove this file.
    writeFile(server.root().path() / "victim.txt", "still here");
    startIn(server);
    const Case cases[] = {
        {"SYST",
         {{"User command: SYST", PaneColor::Blue}, {"215 UNIX Type: L8", PaneColor::Green}}},
        {"XYZZY",
         {{"User command: XYZZY", PaneColor::Blue},
          {"500 Command \"XYZZY\" not understood.", PaneColor::Red}}},
        {"NOOP\r\nDELE victim.txt",
         {{"User command: NOOP\r\nDELE victim.txt", PaneColor::Blue},
          {"Refused to send a command containing a line break: NOOP<CR><LF>DELE victim.txt",
           PaneColor::Red}}},
        {"NOOP\nDELE victim.txt",
         {{"User command: NOOP\nDELE victim.txt", PaneColor::Blue},
          {"Refused to send a command containing a line break: NOOP<LF>DELE victim.txt",
           PaneColor::Red}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = window.paneLines().size();
        run(cmd::Custom{c.line});
        const auto lines = window.paneLines();
        // Each command must add exactly the expected pane lines, with their colors, and nothing
        // more.
        ASSERT_EQ(lines.size(), before + c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(lines[before + i], c.expected[i]);
    }
    // The file is untouched, so no DELE ever reached the server.
    EXPECT_EQ(readFile(server.root().path() / "victim.txt"), "still here");
    stopEngine();
}

} // namespace
