// "PROP" against real servers: the facts the window is shown, the folder totals added up while
// the form is open (and stopped by the answer), and what an answer sends: nothing unless the
// name or the mode changed, and then only that change.
#include "core/engine/NameRules.h"
#include "shared/PropertiesInfo.h"
#include "support/EngineFixture.h"
#include "support/ServerTestNames.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

using namespace servertest;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    // lstat reports the link itself, not its target. The stat structure starts zeroed, so a failed
    // call yields 0 after the expectation fails.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    // The mask keeps the permission and setuid, setgid and sticky bits and drops the file type: a
    // regular file's 0100644 becomes 0644.
    return st.st_mode & 07777;
}

class EngineProperties : public testsupport::EngineFixture {
protected:
    // Logs in and goes to the served folder.
    void startIn(const FtpServer& s) {
        // Remembered for remote(); startIn must run before remote or prop is used.
        server_ = &s;
        useServer(s);
        ASSERT_TRUE(start()) << s.log();
        // The session moves into the served folder, and clearing afterwards makes every count in a
        // test start after that.
        run(cmd::ChangeDir{remote("")});
        window.clear();
    }
    std::string remote(const std::string& rel) const {
        std::string home = server_->homePath();
        // A trailing slash is added only if missing: a home of "/ftp" joined with "docs" gives
        // "/ftp/docs", and remote("") gives "/ftp/".
        if (home.back() != '/')
            home += '/';
        return home + rel;
    }
    cmd::Properties prop(const std::vector<std::string>& rels) const {
        std::vector<std::string> paths;
        for (const auto& r : rels)
            paths.push_back(remote(r));
        return {paths};
    }
    // Hands the command over without waiting for it: the engine asks its question and waits.
    void place(const SessionCommand& cmd) {
        // place is retried until the command slot accepts the command. It does not wait for the
        // command to end, so the test can then answer the engine's question.
        ASSERT_TRUE(window.waitFor([&] { return engine->command.place(cmd); }, 30s));
    }
    void waitIdle() {
        // The long limit allows for folder walks that run until the question is answered.
        ASSERT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 90s));
    }
    // Which form a question opens: a file's, or that of a folder or several items.
    enum class Form { File, Multi };
    // A File question goes to the File form; Folder and Multiple kinds both go to Multi.
    std::vector<Asked<PropertiesQuestion>> questions(Form form) const {
        std::vector<Asked<PropertiesQuestion>> out;
        for (const auto& q : window.events<Asked<PropertiesQuestion>>())
            if ((q.question.info.kind == PropertiesKind::File) == (form == Form::File))
                out.push_back(q);
        return out;
    }
    // The question for `form` once it has come.
    Asked<PropertiesQuestion> question(Form form) {
        // If no question came in time, the expectation fails and a default Asked is returned.
        EXPECT_TRUE(window.waitFor([&] { return !questions(form).empty(); }, 30s));
        const auto all = questions(form);
        return all.empty() ? Asked<PropertiesQuestion>{} : all.back();
    }
    static PropertiesInfo infoOf(const Asked<PropertiesQuestion>& q) { return q.question.info; }
    // Returns the newest tally, or empty progress if none has arrived yet.
    PropertiesProgress lastTotals() const {
        const auto updates = window.events<ev::PropertiesTally>();
        return updates.empty() ? PropertiesProgress{} : updates.back().progress;
    }
    // Waits until the totals read `contains`, as a user would before answering.
    bool totalsReach(const std::string& contains) const {
        // The totals text must match exactly, not merely contain the string.
        return window.waitFor([&] { return lastTotals().containsText == contains; }, 30s);
    }
    int linesStartingWith(const std::string& prefix) const {
        // rfind with position 0 only tests whether a line starts with the prefix.
        const auto texts = window.paneTexts();
        return static_cast<int>(std::count_if(
            texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; }));
    }
    // The session lists its own folder again: the server is back where the window thinks.
    void expectBackHome(const std::string& someName) {
        // Reload lists the session's current folder; finding someName there shows the server is
        // back in the home folder.
        run(cmd::Reload{});
        const auto n = names();
        EXPECT_NE(std::find(n.begin(), n.end(), someName), n.end()) << "not back home";
    }

    const FtpServer* server_ = nullptr;
};

TEST_F(EngineProperties, AFileShowsItsFactsAndOkWithoutChangeSendsNothing) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "docs/notes.txt", std::string(1536, 'n'));
    fs::permissions(root / "docs/notes.txt", fs::perms(0644));
    startIn(server);
    // The session moves into docs, so the file is in the listing the window already holds.
    run(cmd::ChangeDir{remote("docs")});
    window.clear();

    place(prop({"docs/notes.txt"}));
    const Asked<PropertiesQuestion> shown = question(Form::File);
    const PropertiesInfo info = infoOf(shown);
    EXPECT_EQ(info.kind, PropertiesKind::File);
    EXPECT_TRUE(info.nameEditable);
    EXPECT_FALSE(info.isLink);
    EXPECT_EQ(info.itemName, "notes.txt");
    EXPECT_EQ(info.folderPath, remote("docs/"));
    // 1536 / 1024 is 1.50 Kb; the byte count is grouped in threes with spaces.
    EXPECT_EQ(info.sizeText, "1.50 Kb (1 536 bytes)");
    EXPECT_EQ(info.numericText, "644");
    // The flags run read, write, execute for owner, group and others: 0644 is rw- r-- r--.
    EXPECT_EQ(info.permissions,
              (PermissionFlags{true, true, false, true, false, false, true, false, false}));
    EXPECT_FALSE(info.dateText.empty());
    ASSERT_TRUE(shown.reply);
    // Same name and same mode as shown, so nothing has changed.
    shown.reply->answer(PropertiesAnswer{"OK", "notes.txt", "644", false});
    waitIdle();

    // The file was in the listing the window shows: not a word went to the server.
    EXPECT_TRUE(window.paneTexts().empty()) << window.paneTexts().front();
    EXPECT_EQ(window.count<ev::ListChanged>(), 0);
    EXPECT_EQ(modeOf(root / "docs/notes.txt"), 0644u);
}

TEST_F(EngineProperties, OnlyANewNameRenamesAndANewModeIsSentAlone) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "docs/notes.txt", "n");
    writeFile(root / "docs/other.txt", "o");
    writeFile(root / "home.txt", "h");
    fs::permissions(root / "docs/notes.txt", fs::perms(0644));
    fs::permissions(root / "docs/other.txt", fs::perms(0644));
    startIn(server); // the items are in another folder than the session's

    place(prop({"docs/notes.txt"}));
    // Only the name changes: RNFR and RNTO carry full paths, and no SITE CHMOD is sent.
    question(Form::File).reply->answer(PropertiesAnswer{"OK", "renamed.txt", "644", false});
    waitIdle();
    EXPECT_TRUE(fs::exists(root / "docs/renamed.txt"));
    EXPECT_EQ(linesStartingWith("RNFR " + remote("docs/notes.txt")), 1);
    EXPECT_EQ(linesStartingWith("RNTO " + remote("docs/renamed.txt")), 1);
    EXPECT_EQ(linesStartingWith("SITE CHMOD"), 0);
    expectBackHome("home.txt");

    window.clear();
    place(prop({"docs/other.txt"}));
    // Only the mode changes: a single SITE CHMOD with the full path, and no rename.
    question(Form::File).reply->answer(PropertiesAnswer{"OK", "other.txt", "600", false});
    waitIdle();
    EXPECT_EQ(modeOf(root / "docs/other.txt"), 0600u);
    EXPECT_EQ(linesStartingWith("SITE CHMOD 600 " + remote("docs/other.txt")), 1);
    EXPECT_EQ(linesStartingWith("RNFR"), 0);
    expectBackHome("home.txt");

    // Cancel, and a window that went away without answering, change nothing.
    for (std::optional<PropertiesAnswer> answer :
         {std::optional(PropertiesAnswer{"CANCEL", "x.txt", "777", false}),
          std::optional<PropertiesAnswer>()}) {
        window.clear();
        place(prop({"docs/other.txt"}));
        if (answer)
            question(Form::File).reply->answer(*answer);
        else
            question(Form::File).reply->abandon();
        waitIdle();
        EXPECT_EQ(linesStartingWith("SITE CHMOD") + linesStartingWith("RNFR"), 0);
    }
    EXPECT_EQ(modeOf(root / "docs/other.txt"), 0600u);
}

// A new name the folder already holds would make most servers replace that file on RNTO; a name
// with a character other systems read as a separator or a wildcard is no name. Both are refused
// with the in-place rename's boxes, and nothing is sent.
TEST_F(EngineProperties, ANameTakenInTheFolderOrWithForbiddenCharactersIsRefused) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "docs/notes.txt", "notes");
    writeFile(root / "docs/other.txt", "other");
    writeFile(root / "docs/sub/inner.txt", "inner");
    writeFile(root / "home.txt", "h");
    std::vector<std::string> boxes;
    std::mutex boxesLock;
    // The error boxes arrive from the engine's thread, so the list is guarded by a mutex.
    window.onErrorBox = [&](const std::string& text) {
        std::lock_guard guard(boxesLock);
        boxes.push_back(text);
    };
    startIn(server);

    // The % is replaced with the refused name, as takenText does.
    const std::string taken = "Cannot rename %: A file with the name you specified already "
                              "exists. Specify a different file name.";
    auto takenText = [&](const std::string& name) {
        std::string text = taken;
        return text.replace(text.find('%'), 1, name);
    };
    const struct {
        const char* item;
        const char* newName;
        std::string box;
    } cases[] = {
        {"docs/notes.txt", "other.txt", takenText("other.txt")},
        {"docs/notes.txt", "sub", takenText("sub")},
        {"docs/sub", "notes.txt", takenText("notes.txt")},
        {"docs/notes.txt", "a:b.txt", kForbiddenCharactersText},
        {"docs/notes.txt", "x?.txt", kForbiddenCharactersText},
    };
    for (const auto& c : cases) {
        window.clear();
        {
            std::lock_guard guard(boxesLock);
            boxes.clear();
        }
        place(prop({c.item}));
        // A folder opens the Multi form, a file the File form.
        const Form shown = std::string(c.item) == "docs/sub" ? Form::Multi : Form::File;
        const Asked<PropertiesQuestion> asked = question(shown);
        ASSERT_TRUE(asked.reply) << c.item;
        // The shown mode is sent back unchanged, so the name is the only difference.
        asked.reply->answer(PropertiesAnswer{"OK", c.newName, infoOf(asked).numericText, false});
        waitIdle();
        std::lock_guard guard(boxesLock);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.item << " -> " << c.newName;
        EXPECT_EQ(linesStartingWith("RNFR") + linesStartingWith("RNTO"), 0) << c.newName;
    }
    // Unchanged contents show that no file was replaced.
    EXPECT_EQ(testsupport::readFile(root / "docs/other.txt"), "other");
    EXPECT_EQ(testsupport::readFile(root / "docs/notes.txt"), "notes");
    EXPECT_TRUE(fs::is_directory(root / "docs/sub"));
    expectBackHome("home.txt");
}

// Breadth first, the folder itself not counted, its subfolders each once; a folder that cannot
// be entered counts as a folder with nothing in it.
TEST_F(EngineProperties, AFolderAddsUpWhatItHoldsOnBothServers) {
    // noEntry only reaches the pyftpdlib server; vsftpd gets no closed folder.
    for (bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        PyFtpOptions options;
        options.noEntry = {"top/sub2/closed"};
        std::unique_ptr<FtpServer> s;
        if (vsftpd)
            s = std::make_unique<VsftpdServer>();
        else
            s = std::make_unique<PyFtpServer>(options);
        const fs::path root = s->root().path();
        writeFile(root / "top/c.bin", std::string(5, 'c'));
        writeFile(root / "top/sub1/a.bin", std::string(1000, 'a'));
        writeFile(root / "top/sub2/b.bin", std::string(2000, 'b'));
        writeFile(root / "home.txt", "h");
        if (!vsftpd)
            writeFile(root / "top/sub2/closed/hidden.bin", std::string(7, 'h'));
        // The top folder itself is not counted: sub1 and sub2 make 2 folders, and pyftpdlib adds
        // the closed one for 3.
        const std::string contains = vsftpd ? "3 files, 2 folders" : "3 files, 3 folders";
        startIn(*s);

        place(prop({"top"}));
        const Asked<PropertiesQuestion> shown = question(Form::Multi);
        EXPECT_EQ(shown.question.info.kind, PropertiesKind::Folder);
        const PropertiesInfo info = infoOf(shown);
        EXPECT_EQ(info.kind, PropertiesKind::Folder);
        EXPECT_EQ(info.typeText, "File Folder");
        // The form opens with "Unknown" before any tally arrives.
        EXPECT_EQ(info.containsText, "Unknown");
        ASSERT_TRUE(totalsReach(contains)) << lastTotals().containsText;
        shown.reply->answer(PropertiesAnswer{"OK", "top", info.numericText, false});
        waitIdle();
        // The totals stay where they were when the answer came.
        EXPECT_EQ(lastTotals().containsText, contains);
        // 5 + 1000 + 2000 = 3005 bytes, and 3005 / 1024 is 2.93 Kb; the 7 bytes in the closed
        // folder are never counted.
        EXPECT_EQ(lastTotals().folderSizeText, "2.93 Kb (3 005 bytes)");
        // The walk was quiet: the pane shows nothing of it, the file list did not move.
        EXPECT_TRUE(window.paneTexts().empty()) << window.paneTexts().front();
        EXPECT_EQ(window.count<ev::ListChanged>(), 0);
        EXPECT_EQ(window.count<ev::FolderChanged>(), 0);
        expectBackHome("home.txt");
        // The engine is reset before the next iteration's server replaces this one.
        engine.reset();
    }
}

TEST_F(EngineProperties, SeveralItemsCountTheirFoldersAndSendNothing) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    fs::create_directories(root / "one");
    fs::create_directories(root / "two");
    writeFile(root / "home.txt", "hh");
    const unsigned before = modeOf(root / "one");
    startIn(server);

    // The two empty folders and the 2-byte file give "1 files, 2 folders" and "2 bytes".
    place(prop({"one", "two", "home.txt"}));
    const Asked<PropertiesQuestion> shown = question(Form::Multi);
    EXPECT_EQ(shown.question.info.kind, PropertiesKind::Multiple);
    const PropertiesInfo info = infoOf(shown);
    EXPECT_EQ(info.kind, PropertiesKind::Multiple);
    EXPECT_FALSE(info.nameEditable);
    // Several items show no single mode: the text is "XXX" and every flag is false.
    EXPECT_EQ(info.numericText, "XXX");
    EXPECT_EQ(info.permissions, PermissionFlags{});
    ASSERT_TRUE(totalsReach("1 files, 2 folders")) << lastTotals().containsText;
    // Even OK with 777 and recursive changes nothing for several items, as the unchanged modes
    // below show.
    shown.reply->answer(PropertiesAnswer{"OK", "Multiple files selected", "777", true});
    waitIdle();
    EXPECT_EQ(lastTotals().folderSizeText, "2 bytes (2 bytes)");
    EXPECT_TRUE(window.paneTexts().empty()) << window.paneTexts().front();
    EXPECT_EQ(modeOf(root / "one"), before);
    EXPECT_EQ(modeOf(root / "two"), before);
    expectBackHome("home.txt");
}

TEST_F(EngineProperties, AnsweringDuringTheWalkStopsItAtOnce) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    for (int i = 0; i < 40; ++i)
        writeFile(root / "big" / ("d" + std::to_string(100 + i)) / "f.bin", "x");
    writeFile(root / "home.txt", "h");
    startIn(server);

    // The user answers the moment the third total arrives: the big folder and two below it.
    std::shared_ptr<AnswerSlot<PropertiesAnswer>> slot;
    std::mutex slotLock;
    int updates = 0;
    // Events come from the engine thread. The question's reply is saved first, and the third tally
    // answers it; the lock keeps the slot and the counter consistent.
    window.onEvent = [&](const SessionEvent& e) {
        std::lock_guard guard(slotLock);
        if (const auto* q = std::get_if<Asked<PropertiesQuestion>>(&e))
            slot = q->reply;
        else if (std::holds_alternative<ev::PropertiesTally>(e) && ++updates == 3 && slot)
            slot->answer(PropertiesAnswer{"Cancel", "big", "755", false});
    };
    // run is used instead of place because the answer comes from the event handler; it returns
    // once the command has finished.
    run(prop({"big"}));
    // Cleared so that later events no longer reach the handler.
    window.onEvent = nullptr;

    // Exactly three tallies: answering stopped the walk before a fourth.
    EXPECT_EQ(window.count<ev::PropertiesTally>(), 3);
    EXPECT_EQ(lastTotals().containsText, "2 files, 2 folders");
    expectBackHome("home.txt");
}

TEST_F(EngineProperties, NewModesForAFolderAloneOrForEverythingInside) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "tree/a.txt", "a");
    writeFile(root / "tree/sub/b.txt", "b");
    writeFile(root / "home.txt", "h");
    for (const char* p : {"tree", "tree/sub"})
        fs::permissions(root / p, fs::perms(0755));
    for (const char* p : {"tree/a.txt", "tree/sub/b.txt"})
        fs::permissions(root / p, fs::perms(0644));
    startIn(server);

    auto answerTree = [&](const char* mode, bool recursive) {
        window.clear();
        place(prop({"tree"}));
        const Asked<PropertiesQuestion> shown = question(Form::Multi);
        // a.txt, b.txt and sub give "2 files, 1 folders"; tree itself is not counted.
        ASSERT_TRUE(totalsReach("2 files, 1 folders")) << lastTotals().containsText;
        shown.reply->answer(PropertiesAnswer{"OK", "tree", mode, recursive});
        waitIdle();
    };
    // Without recursion only tree gets 0750; its subfolder and files keep their modes.
    answerTree("750", false);
    EXPECT_EQ(modeOf(root / "tree"), 0750u);
    EXPECT_EQ(modeOf(root / "tree/sub"), 0755u);
    EXPECT_EQ(modeOf(root / "tree/a.txt"), 0644u);
    // The listing is shown again after a change.
    EXPECT_GE(window.count<ev::ListChanged>(), 1);

    // Recursive 700 reaches the folder, its subfolder and both files.
    answerTree("700", true);
    for (const char* p : {"tree", "tree/sub", "tree/a.txt", "tree/sub/b.txt"})
        EXPECT_EQ(modeOf(root / p), 0700u) << p;
    expectBackHome("home.txt");
}

TEST_F(EngineProperties, ARefusedModeChangeIsShownAndChangesNothing) {
    // vsftpd lets no anonymous user change modes: the refusal is logged, nothing else happens.
    VsftpdServer server;
    const fs::path root = server.root().path();
    writeFile(root / "f.txt", "f");
    fs::permissions(root / "f.txt", fs::perms(0644));
    startIn(server);

    place(prop({"f.txt"}));
    question(Form::File).reply->answer(PropertiesAnswer{"OK", "f.txt", "600", false});
    waitIdle();
    // SITE CHMOD is still sent and shown in the pane.
    EXPECT_EQ(linesStartingWith("SITE CHMOD 600 " + remote("f.txt")), 1);
    // The mode stays 0644 because vsftpd refused the change.
    EXPECT_EQ(modeOf(root / "f.txt"), 0644u);
    expectBackHome("f.txt");
}

} // namespace
