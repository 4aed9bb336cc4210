// Remote files opened in a local program, seen from the engine against a real server: the
// user's saves reach the server, also the one made before the first look, the last one made
// before the program ended while the server would not take it, and one made while the session
// was disconnected.
#include "shared/Settings.h"
#include "support/EngineFixture.h"
#include "support/ServerTestNames.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace servertest;

namespace {

class EngineEdit : public testsupport::EngineFixture {
protected:
    void TearDown() override {
        // Every stand-in editor ends, whatever the test did.
        writeFile(programs.path() / "quit", "");
        if (engine) {
            engine->quitRequested = true;
            engine->join();
        }
    }
    // A stand-in editor: runs `body` on its file ("$1") once the test creates `<name>.go`
    // (at once when `waitForGo` is false), then ends when the test creates "quit" (at once
    // when `stay` is false).
    std::string editor(const std::string& name, const std::string& body, bool waitForGo,
                       bool stay) {
        const fs::path path = programs.path() / name;
        const std::string dir = programs.str();
        std::string text = "#!/bin/sh\n";
        if (waitForGo)
            text += "while [ ! -e '" + dir + "/" + name + ".go' ]; do sleep 0.05; done\n";
        text += body + "\n";
        if (stay)
            text += "while [ ! -e '" + dir + "/quit' ]; do sleep 0.05; done\n";
        writeFile(path, text);
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    void go(const std::string& name) { writeFile(programs.path() / (name + ".go"), ""); }
    // A program that ends sooner has handed its file on (and is watched until the session
    // ends): an editor the user closes has run longer.
    static void runLikeAnEditor() {
        std::this_thread::sleep_for(std::chrono::milliseconds(EditedFiles::kHandOverMs + 300));
    }
    // "-EDT" for `remote` with `program` given, as the Send To menu sends it.
    void edit(const std::string& remote, const std::string& program) {
        run(cmd::Edit{remote, program + "|%1"});
    }
    // Where the n-th copy of the session lives.
    fs::path copy(int n, const std::string& name) const {
        return fs::path(workRoot()) / "temp" / std::to_string(::getpid()) / std::to_string(n) /
               name;
    }
    std::string pane() const {
        std::string all;
        for (const auto& t : window.paneTexts())
            all += t + "\n";
        return all;
    }
    int linesStartingWith(const std::string& start) const {
        int n = 0;
        for (const auto& t : window.paneTexts())
            n += t.rfind(start, 0) == 0;
        return n;
    }

    TempDir programs;
};

// The program ends right after a save the server will not take (the file's name is a folder
// there now; the file's folder has gone): the copy and its row stay, the pane says where the
// copy is, and the save goes over once the server takes it, after the user connects again.
TEST_F(EngineEdit, ASaveTheServerRefusedIsKeptUntilItGoesOver) {
    setting("editModePollInterval", 300);
    struct Case {
        const char* what;
        const char* folder; // where the file is, as the server names it
        std::function<void(const fs::path&)> block, unblock; // given the server's root
    };
    const Case cases[] = {
        {"upload refused", "/",
         [](const fs::path& root) {
             fs::remove(root / "notes.txt");
             fs::create_directory(root / "notes.txt");
         },
         [](const fs::path& root) { fs::remove(root / "notes.txt"); }},
        {"folder not reachable", "/docs/",
         [](const fs::path& root) { fs::rename(root / "docs", root / "docs-away"); },
         [](const fs::path& root) { fs::rename(root / "docs-away", root / "docs"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpServer server;
        const fs::path root = server.root().path() / std::string(c.folder).substr(1);
        writeFile(root / "notes.txt", "zero");
        useServer(server);
        window.clear();
        ASSERT_TRUE(start()) << server.log();
        if (std::string(c.folder) != "/")
            run(cmd::ChangeDir{c.folder});
        const std::string name = "saver" + std::to_string(n);
        edit(std::string(c.folder) + "notes.txt",
             editor(name, "printf saved > \"$1\"", true, false));
        run(cmd::ChangeDir{"/"});
        const fs::path kept = copy(0, "notes.txt");
        ASSERT_EQ(readFile(kept), "zero");

        c.block(server.root().path());
        runLikeAnEditor();
        go(name);
        ASSERT_TRUE(window.waitForLine("notes.txt was closed, but its last changes are not on "
                                       "the server yet. The copy is kept at " +
                                           kept.string() +
                                           " and uploaded when the server takes it; delete the "
                                           "copy to give the changes up.",
                                       15s))
            << pane();
        EXPECT_EQ(readFile(kept), "saved");
        EXPECT_EQ(window.countLine("File closed: notes.txt"), 0);
        EXPECT_TRUE(window.waitFor([&] { return !engine->editPollActive; }, 5s))
            << "closing the window need not wait for it";

        c.unblock(server.root().path());
        // The user connects again: the kept save is tried at once.
        run(cmd::Disconnect{});
        run(cmd::Reconnect{});
        ASSERT_TRUE(window.waitForLine("File closed: notes.txt", 15s)) << server.log();
        EXPECT_EQ(readFile(root / "notes.txt"), "saved");
        EXPECT_EQ(window.countLine("Saved notes.txt...OK"), 1);
        EXPECT_FALSE(fs::exists(kept));

        engine->quitRequested = true;
        engine->join();
        engine.reset();
        ++n;
    }
}

// A kept copy goes only when the user deletes it, which gives its changes up: the row goes and
// nothing is uploaded. A session that ends leaves it where the pane said it is.
TEST_F(EngineEdit, AKeptCopyGoesOnlyWhenTheUserDeletesIt) {
    setting("editModePollInterval", 300);
    for (const bool userDeletes : {true, false}) {
        SCOPED_TRACE(userDeletes ? "the user deletes the copy" : "the session ends");
        PyFtpServer server;
        writeFile(server.root().path() / "notes.txt", "zero");
        useServer(server);
        window.clear();
        ASSERT_TRUE(start()) << server.log();
        const std::string name = userDeletes ? "first" : "second";
        edit("/notes.txt", editor(name, "printf saved > \"$1\"", true, false));
        fs::remove(server.root().path() / "notes.txt");
        fs::create_directory(server.root().path() / "notes.txt");
        runLikeAnEditor();
        go(name);
        ASSERT_TRUE(window.waitFor([&] { return linesStartingWith("notes.txt was closed") == 1; }))
            << pane();
        const fs::path kept = copy(0, "notes.txt");
        ASSERT_TRUE(fs::exists(kept));

        if (userDeletes) {
            fs::remove(kept);
            ASSERT_TRUE(window.waitForLine("File closed: notes.txt", 15s));
            EXPECT_TRUE(
                window.waitFor([&] { return !fs::exists(kept.parent_path().parent_path()); }, 5s))
                << "no copy is left, so the session's folder goes";
        }
        engine->quitRequested = true;
        engine->join();
        engine.reset();
        EXPECT_EQ(fs::exists(kept), !userDeletes);
        if (!userDeletes) {
            EXPECT_EQ(readFile(kept), "saved");
            fs::remove_all(kept.parent_path().parent_path());
        }
        EXPECT_TRUE(fs::is_directory(server.root().path() / "notes.txt"));
    }
}

// A save the program makes before the engine first looks at the copy is a change like any
// other. The first file's program keeps the watch running, so the second file's first look
// comes up to two seconds after its program has saved.
TEST_F(EngineEdit, ASaveBeforeTheFirstLookGoesOver) {
    setting("editModePollInterval", 2000);
    PyFtpServer server;
    writeFile(server.root().path() / "a.txt", "a");
    writeFile(server.root().path() / "b.txt", "zero");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    edit("/a.txt", editor("idle", "", false, true));
    // The first look at a.txt comes at once; b.txt opens after it.
    ASSERT_TRUE(window.waitFor(
        [&] {
            for (const auto& t : Trace::instance().debugLines())
                if (t.find("pollEditedFiles") != std::string::npos)
                    return true;
            return false;
        },
        10s));
    edit("/b.txt", editor("quick", "printf saved > \"$1\"", false, true));
    ASSERT_TRUE(window.waitForLine("Saved b.txt...OK", 10s)) << server.log();
    EXPECT_EQ(readFile(server.root().path() / "b.txt"), "saved");
    EXPECT_EQ(window.countLine("Saved a.txt...OK"), 0);
}

// After Disconnect a save waits for the user to connect again: no lost-connection box, no
// reconnect of the session's own accord.
TEST_F(EngineEdit, ASaveWhileDisconnectedWaitsForTheNextConnect) {
    setting("editModePollInterval", 300);
    PyFtpServer server;
    writeFile(server.root().path() / "notes.txt", "zero");
    useServer(server);
    std::vector<std::string> boxes;
    window.onErrorBox = [&](const std::string& text) { boxes.push_back(text); };
    ASSERT_TRUE(start()) << server.log();
    edit("/notes.txt", editor("idle", "", false, true));
    run(cmd::Disconnect{});
    writeFile(copy(0, "notes.txt"), "saved offline");
    ASSERT_TRUE(window.waitForLine("Saved notes.txt...waiting (not connected). Buffering until "
                                   "the session is connected again.",
                                   10s));
    // Several more looks: the change waits quietly.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(linesStartingWith("Saved notes.txt...waiting"), 1);
    EXPECT_EQ(window.countLine("Connection reset by peer."), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window.count<ev::LoginCompleted>(), 1);
    EXPECT_FALSE(engine->connected);
    EXPECT_EQ(readFile(server.root().path() / "notes.txt"), "zero");

    run(cmd::Reconnect{});
    ASSERT_TRUE(window.waitForLine("Saved notes.txt...OK", 10s)) << server.log();
    EXPECT_EQ(readFile(server.root().path() / "notes.txt"), "saved offline");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
