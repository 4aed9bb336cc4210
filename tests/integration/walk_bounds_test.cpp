// Walks of a remote tree against a server whose tree has no end: every folder lists three more
// and a file, and PWD names each folder by the path the client took, so neither the real-path
// check nor (for a long time) the depth bound stops a walk. Small bounds stand in for the real
// ones: each walk stops at its bound, says in red where, and keeps what it gathered before.
#include "core/engine/ops/Search.h"
#include "core/engine/ops/WalkBudget.h"
#include "shared/PropertiesInfo.h"
#include "shared/SyncItems.h"
#include "support/EngineFixture.h"
#include "support/ScriptedFtpServer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::ScriptedFtpServer;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

using Conn = ScriptedFtpServer::Conn;

void serve(Conn& c, const std::string& bytes) {
    c.control.writeLine("150 Here it comes.");
    auto data = c.openData();
    data.writeAll(bytes.data(), bytes.size());
    data.close();
    c.control.writeLine("226 Done.");
}

class EndlessTree {
public:
    EndlessTree() {
        server.handle("CWD", [this](Conn& c, const std::string& line) {
            std::lock_guard guard(lock_);
            cwd_ = line.substr(4);
            if (cwd_.back() != '/')
                cwd_ += '/';
            c.control.writeLine("250 Changed.");
        });
        server.handle("PWD", [this](Conn& c, const std::string&) {
            std::lock_guard guard(lock_);
            c.control.writeLine("257 \"" + cwd_ + "\" is the current directory.");
        });
        server.handle("LIST", [](Conn& c, const std::string&) {
            std::string rows;
            for (const char* name : {"d0", "d1", "d2"})
                rows += std::string("drwxr-xr-x 2 u g 4096 Jan 12 10:30 ") + name + "\r\n";
            rows += "-rw-r--r-- 1 u g 3 Jan 12 10:30 f.txt\r\n";
            serve(c, rows);
        });
        server.handle("RETR", [](Conn& c, const std::string&) { serve(c, "abc"); });
        server.reply("DELE", "250 Deleted.");
        server.reply("RMD", "250 Removed.");
    }
    int received(const std::string& verb) const {
        const auto lines = server.received();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.rfind(verb + " ", 0) == 0;
        }));
    }

    ScriptedFtpServer server;

private:
    std::mutex lock_;
    std::string cwd_ = "/";
};

// The bounds of every walk started while it lives.
class ScopedWalkLimits {
public:
    explicit ScopedWalkLimits(const WalkLimits& limits) { setWalkLimits(limits); }
    ~ScopedWalkLimits() { setWalkLimits(before_); }
    ScopedWalkLimits(const ScopedWalkLimits&) = delete;
    ScopedWalkLimits& operator=(const ScopedWalkLimits&) = delete;

private:
    WalkLimits before_ = walkLimits();
};

// Breadth first from /d0/, five folders are /d0/, its three and /d0/d0/d0/: the sixth is where
// the walk stops. Ten entries are passed with the third listing (four rows each).
constexpr WalkLimits kFiveFolders{5, 1'000'000};
constexpr WalkLimits kTenEntries{1'000, 10};
const std::string kFolderBound = "/d0/d0/d1/ (the walk stops here: it lists at most 5 folders)";
const std::string kEntryBound = "/d0/d2/ (the walk stops here: it takes in at most 10 entries)";

class WalkBounds : public testsupport::EngineFixture {
protected:
    void TearDown() override {
        if (engine) {
            engine->quitRequested = true;
            engine->join();
        }
    }
    void startOn(const EndlessTree& tree) {
        useScripted(tree.server.port(), 1);
        ASSERT_TRUE(start());
        window.clear();
    }
    // Runs `cmd` and tells whether it ended within a time far beyond what the bound allows.
    bool finishes(const SessionCommand& cmd) {
        return window.waitFor([&] { return engine->command.place(cmd); }, 10s) &&
               window.waitFor([&] { return engine->command.isIdle(); }, 20s);
    }
    bool redLine(const std::string& text) const {
        const auto lines = window.paneLines();
        return std::find(lines.begin(), lines.end(),
                         testsupport::RecordingWindowPort::Line{text, PaneColor::Red}) !=
               lines.end();
    }
};

TEST_F(WalkBounds, ASearchStopsAtEitherBoundAndKeepsItsMatches) {
    struct Case {
        const char* what;
        WalkLimits limits;
        std::string line;
        int found;
    };
    const Case cases[] = {
        {"folders", kFiveFolders, "Not searched: " + kFolderBound, 5},
        {"entries", kTenEntries, "Not searched: " + kEntryBound, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedWalkLimits limits(c.limits);
        EndlessTree tree;
        startOn(tree);
        SearchCriteria criteria;
        criteria.nameText = "f.txt";
        criteria.startFolder = "/d0/";
        engine->setSearchCriteria(criteria);
        ASSERT_TRUE(finishes(cmd::Search{}));
        int found = 0;
        for (const auto& e : window.events<ev::SearchFound>())
            found += static_cast<int>(e.progress.found.size());
        EXPECT_EQ(found, c.found);
        EXPECT_TRUE(redLine(c.line));
        const auto ended = window.events<ev::SearchEnded>();
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FALSE(ended.front().cancelled);
        TearDown();
        engine.reset();
    }
}

int countNamed(const fs::path& root, const std::string& name, bool folders) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        n += e.is_directory() == folders && e.path().filename() == name;
    return n;
}

// A download, a threaded download, a delete and a synchronisation each act on what their walk
// gathered before the bound: the five folders it listed, one file in each.
TEST_F(WalkBounds, EachCommandTakesWhatItsWalkGathered) {
    const ScopedWalkLimits limits(kFiveFolders);
    struct Case {
        const char* what;
        std::function<SessionCommand(const TempDir& local)> command;
        std::function<int(const EndlessTree& tree, const TempDir& local)> taken;
    };
    const Case cases[] = {
        {"download",
         [](const TempDir& local) -> SessionCommand {
             return cmd::Download{{"/d0"}, local.path().string()};
         },
         [](const EndlessTree&, const TempDir& local) {
             return countNamed(local.path(), "f.txt", false);
         }},
        // The files go to the pool's workers; the folders are made as the walk is read.
        {"threaded download",
         [](const TempDir& local) -> SessionCommand {
             return cmd::DownloadThreaded{{"/d0"}, local.path().string() + "/"};
         },
         [](const EndlessTree&, const TempDir& local) {
             return countNamed(local.path(), "d0", true) + countNamed(local.path(), "d1", true) +
                    countNamed(local.path(), "d2", true);
         }},
        {"delete", [](const TempDir&) -> SessionCommand { return cmd::Delete{{"D/d0"}}; },
         [](const EndlessTree& tree, const TempDir&) { return tree.received("DELE"); }},
        {"synchronisation",
         [](const TempDir& local) -> SessionCommand {
             return cmd::SyncCompare{{"d0"}, local.path().string() + "/"};
         },
         [this](const EndlessTree&, const TempDir&) {
             const auto lists = window.events<ev::SyncCompared>();
             return lists.empty() ? -1 : static_cast<int>(lists.back().items.size());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndlessTree tree;
        startOn(tree);
        TempDir local;
        EXPECT_TRUE(finishes(c.command(local)));
        EXPECT_TRUE(redLine("Skipping folder: " + kFolderBound));
        EXPECT_EQ(c.taken(tree, local), 5);
        TearDown();
        engine.reset();
    }
}

// The properties tally counts up to its bound, then shows the totals so far and where it
// stopped.
TEST_F(WalkBounds, ThePropertiesTallyStopsAtItsBound) {
    const ScopedWalkLimits limits(kFiveFolders);
    EndlessTree tree;
    startOn(tree);
    ASSERT_TRUE(
        window.waitFor([&] { return engine->command.place(cmd::Properties{{"/d0"}}); }, 10s));
    ASSERT_TRUE(window.waitForLine("Not counted: " + kFolderBound, 20s));
    EXPECT_TRUE(redLine("Not counted: " + kFolderBound));
    const auto updates = window.events<ev::PropertiesTally>();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().progress.containsText, "5 files, 5 folders");
    const auto shown = window.events<Asked<PropertiesQuestion>>();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().question.info.kind, PropertiesKind::File);
    shown.back().reply->answer(PropertiesAnswer{"Cancel", "d0", "755", false});
    EXPECT_TRUE(window.waitFor([&] { return engine->command.isIdle(); }, 20s));
}

} // namespace
