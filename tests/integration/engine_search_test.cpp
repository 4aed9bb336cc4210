// "SEAR" against real servers: a tree of a few hundred files, searched by name, time and size,
// stopped half way, and with a folder the server will not let the session enter.
#include "core/engine/ops/Search.h"
#include "support/EngineFixture.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The day whose noon to one o'clock the date cases look at: recent enough that the servers
// list times of day (they give only the year for entries older than half a year).
struct Day {
    int year, month, day;
};

// Subtracts whole days of 86400 seconds from now and breaks the result down in UTC, so the date is
// the server's and not the local zone's; tm_year counts from 1900 and tm_mon from 0, hence the
// corrections.
Day daysAgo(int days) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The servers list times in UTC; so is this one set.
void setTime(const fs::path& p, const Day& d, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // timegm reads the fields as UTC, where mktime would apply the local zone; the system time is
    // then converted to file_clock because last_write_time takes that clock.
    const auto since = std::chrono::system_clock::from_time_t(timegm(&tm));
    fs::last_write_time(p, std::chrono::file_clock::from_sys(since));
}

ListingTime at(const Day& d, int hour, int minute) {
    ListingTime t;
    t.year = static_cast<std::int16_t>(d.year);
    t.month = static_cast<std::uint8_t>(d.month);
    t.day = static_cast<std::uint8_t>(d.day);
    t.hour = static_cast<std::uint8_t>(hour);
    t.minute = static_cast<std::uint8_t>(minute);
    return t;
}

// 20 folders of 15 direct and 5 sub/ files make the 400 filler files of 500 bytes that the
// catch-all case counts on.
constexpr int kFillFolders = 20;
constexpr int kFillFiles = 15;
constexpr int kFillSubFiles = 5;

// docs/ holds the entries the cases look for; fillNN/ and fillNN/sub/ hold 400 files of 500
// bytes dated 2020 that only the catch-all pattern finds.
void makeTree(const fs::path& root, const Day& day) {
    const fs::path docs = root / "docs";
    struct Entry {
        const char* name;
        std::size_t size;
        int hour, minute;
    };
    const Entry entries[] = {
        {"a.txt.bak", 1000, 9, 0},   {"Notes.TXT", 999, 9, 0},
        {"early.txt", 5000, 12, 0},  {"edge.txt", 99999, 13, 0},
        {"late.txt", 100000, 13, 1}, {"txtfolder/inner.txt", 2000, 9, 0},
    };
    for (const auto& e : entries) {
        testsupport::writeFile(docs / e.name, std::string(e.size, 'x'));
        // The time is set after the write, since writing the file would stamp it with the current
        // time.
        setTime(docs / e.name, day, e.hour, e.minute);
    }
    const Day old{2020, 1, 1};
    for (int f = 0; f < kFillFolders; ++f) {
        // For f = 3, to_string(103).substr(1) gives "03", so the folder is fill03; the padding
        // holds for any f below 100.
        const fs::path folder = root / ("fill" + std::to_string(100 + f).substr(1));
        for (int i = 0; i < kFillFiles + kFillSubFiles; ++i) {
            const fs::path file =
                (i < kFillFiles ? folder : folder / "sub") / ("data_" + std::to_string(i) + ".bin");
            testsupport::writeFile(file, std::string(500, 'd'));
            setTime(file, old, 8, 0);
        }
    }
}

// Every entry below `root`, as the server names it below `home`.
std::set<std::string> everything(const fs::path& root, const std::string& home) {
    std::set<std::string> out;
    // The walk yields folders as well as files (docs, txtfolder, fillNN, sub), so the catch-all
    // search is expected to report folders too.
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(home + fs::relative(e.path(), root).generic_string());
    return out;
}

// How many searches ended, stopped ones or the others.
int searchesEnded(const testsupport::RecordingWindowPort& window, bool cancelled) {
    int n = 0;
    for (const auto& e : window.events<ev::SearchEnded>())
        n += e.cancelled == cancelled;
    return n;
}

template <class Server> class SearchTest : public testsupport::EngineFixture {
protected:
    // The tree is built before the server is used and started, so the server serves it; home gets
    // a trailing slash so that docs() and everything() can append names directly.
    void SetUp() override {
        EngineFixture::SetUp();
        makeTree(server.root().path(), day);
        useServer(server);
        ASSERT_TRUE(start()) << server.log();
        home = server.homePath();
        if (home.back() != '/')
            home += '/';
    }
    void TearDown() override {
        if (engine)
            engine->quitRequested = true;
    }
    // Runs one search and returns the paths found, in the order found.
    std::vector<std::string> search(SearchCriteria c) {
        // Events from earlier searches are cleared so each case sees only its own; any startFolder
        // the caller set is replaced by home.
        window.clear();
        c.startFolder = home;
        engine->setSearchCriteria(c);
        run(cmd::Search{});
        std::vector<std::string> found;
        for (const auto& e : window.events<ev::SearchFound>())
            for (const auto& match : e.progress.found)
                found.push_back(match.folder + match.row.name);
        return found;
    }
    std::string docs(const char* name) const { return home + "docs/" + name; }

    // Twenty days back stays inside the half year in which the servers still list hour and minute,
    // so the date cases can match to the minute.
    Day day = daysAgo(20);
    Server server;
    std::string home;
};

using Servers = ::testing::Types<testsupport::PyFtpServer, testsupport::VsftpdServer>;
TYPED_TEST_SUITE(SearchTest, Servers);

TYPED_TEST(SearchTest, FindsExactlyWhatTheCriteriaDescribe) {
    auto name = [](const char* text) {
        SearchCriteria c;
        c.nameText = text;
        return c;
    };
    auto dated = [&](SearchCriteria c) {
        c.byDate = true;
        c.from = at(this->day, 12, 0);
        c.to = at(this->day, 13, 0);
        return c;
    };
    auto sized = [](SearchCriteria c, int min, int max) {
        c.bySize = true;
        c.minThousands = min;
        c.maxThousands = max;
        return c;
    };
    const std::set<std::string> txt = {this->docs("a.txt.bak"), this->docs("Notes.TXT"),
                                       this->docs("early.txt"), this->docs("edge.txt"),
                                       this->docs("late.txt"),  this->docs("txtfolder/inner.txt")};
    std::set<std::string> txtAndFolder = txt;
    txtAndFolder.insert(this->docs("txtfolder"));
    struct Case {
        const char* what;
        SearchCriteria criteria;
        std::set<std::string> expected;
    };
    // The size case's expected set shows that sizes count in whole thousands: Notes.TXT at 999
    // bytes counts as 0 and late.txt at 100000 as 100, both excluded, while 1000 (1) and 99999
    // (99) fall between; in the combined case early.txt at 5000 counts as 5 and drops out, leaving
    // edge.txt.
    const Case cases[] = {
        {"an asterisk is dropped, case is ignored", name("*.txt"), txt},
        {"a folder's name matches too, and it is searched", name("txt"), txtAndFolder},
        {"both ends of the time range count, to the minute",
         dated(name("*")),
         {this->docs("early.txt"), this->docs("edge.txt")}},
        {"sizes in thousands, both bounds excluded",
         sized(name(".txt"), 0, 100),
         {this->docs("a.txt.bak"), this->docs("early.txt"), this->docs("edge.txt"),
          this->docs("txtfolder/inner.txt")}},
        {"name, time and size together",
         sized(dated(name("TXT")), 5, 100),
         {this->docs("edge.txt")}},
        {"nothing", name("no such name"), {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = this->search(c.criteria);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.expected) << c.what;
        // An equal count on top of the equal set means no path came twice, so no folder was walked
        // twice.
        EXPECT_EQ(found.size(), c.expected.size()) << c.what << ": every folder once";
        EXPECT_EQ(searchesEnded(this->window, false), 1) << c.what;
    }
    // The catch-all also returns the 400 fillers and every folder, hence the comparison with the
    // whole tree and the count above 400.
    const std::vector<std::string> all = this->search(name("*"));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
              everything(this->server.root().path(), this->home));
    EXPECT_GT(all.size(), 400u);
    // The session stays where it was, and its window saw none of the walk.
    EXPECT_EQ(this->engine->currentPath(), this->home);
    EXPECT_EQ(this->window.template count<ev::ListChanged>(), 0);
}

TYPED_TEST(SearchTest, StopEndsTheWalkAtOnceAndTheSessionGoesOn) {
    int folders = 0;
    // The handler counts SearchFound events that carry no matches and calls interrupt on the
    // fifth, from inside the event handler, while the walk is still running.
    this->window.onEvent = [&](const SessionEvent& e) {
        const auto* found = std::get_if<ev::SearchFound>(&e);
        if (found && found->progress.found.empty() && ++folders == 5)
            this->engine->command.interrupt(StopWord::Abort);
    };
    SearchCriteria c;
    c.nameText = "*";
    const std::vector<std::string> found = this->search(c);
    // The handler is cleared so that the events of the later Reload cannot trigger another
    // interrupt.
    this->window.onEvent = nullptr;
    EXPECT_EQ(searchesEnded(this->window, true), 1);
    EXPECT_EQ(searchesEnded(this->window, false), 0);
    // Fewer than 100 found, out of more than 400 entries, shows the walk ended soon after the
    // interrupt rather than finishing.
    EXPECT_LT(found.size(), 100u);
    EXPECT_EQ(this->engine->currentPath(), this->home);
    // A Reload that lists names again shows the connection survived the aborted search.
    this->run(cmd::Reload{});
    EXPECT_FALSE(this->names().empty()) << "the session lists again after a stopped search";
}

class SearchNoEntry : public testsupport::EngineFixture {
protected:
    void TearDown() override {
        if (engine)
            engine->quitRequested = true;
    }
};

// A folder the server refuses to enter is left out, and named; the rest is searched.
TEST_F(SearchNoEntry, AFolderThatCannotBeEnteredIsSkipped) {
    testsupport::PyFtpServer server(testsupport::PyFtpOptions{.noEntry = {"docs/locked"}});
    makeTree(server.root().path(), daysAgo(20));
    testsupport::writeFile(server.root().path() / "docs" / "locked" / "hidden.txt", "h");
    useServer(server);
    ASSERT_TRUE(start()) << server.log();
    SearchCriteria c;
    c.nameText = "txt";
    // The search starts at "/", so the expected paths are written from the server root as
    // "/docs/...".
    c.startFolder = "/";
    engine->setSearchCriteria(c);
    run(cmd::Search{});
    std::set<std::string> found;
    for (const auto& e : window.events<ev::SearchFound>())
        for (const auto& match : e.progress.found)
            found.insert(match.folder + match.row.name);
    EXPECT_TRUE(found.count("/docs/txtfolder/inner.txt"));
    EXPECT_FALSE(found.count("/docs/locked/hidden.txt"));
    // Seven is the six docs entries whose names contain "txt", case ignored, plus the folder
    // txtfolder; locked/hidden.txt is not among them because locked cannot be entered.
    EXPECT_EQ(found.size(), 7u);
    EXPECT_EQ(searchesEnded(window, false), 1);
    EXPECT_EQ(window.countLine("Not searched: /docs/locked/ (cannot enter)"), 1);
    // The refused folder is reported by one pane line and not by an error box.
    EXPECT_EQ(window.count<Asked<ErrorBox>>(), 0) << "no box per folder";
}

} // namespace
