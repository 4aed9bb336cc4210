// The site manager over a tree of ten host records: the rows and their texts, sorting by each
// column, the tips, removing, connecting, and writing site link files.
#include "launcher/ConnectDialog.h"
#include "launcher/SiteLinks.h"
#include "launcher/SiteManager.h"
#include "launcher_fixtures.h"
#include "shared/HostInfo.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <sys/stat.h>

using launchertest::LauncherEnv;
using tandrel::launcher::SiteColumn;
using tandrel::launcher::SiteManager;
using tandrel::launcher::SiteRow;
namespace fs = std::filesystem;

namespace {

// Each of the three tables pairs an input with the exact text or number the launcher must produce
// for it, and each loop prints the input when a case fails.
TEST(SiteTexts, AvailabilitySpeedAndFileNames) {
    using tandrel::launcher::availabilityPercent;
    using tandrel::launcher::linkFileName;
    using tandrel::launcher::topSpeedText;
    // The percent is s out of s + f, with halves going to the even neighbour: {3,1} gives 3/4 =
    // 75, 1/8 = 12.5 gives 12, 1/200 = 0.5 gives 0 and 3/200 = 1.5 gives 2. {0,0} must give 0
    // rather than divide by zero, and two counts of two billion, whose sum passes the 32-bit
    // range, must still give 50.
    const struct {
        std::int64_t s, f;
        int percent;
    } availability[] = {{3, 1, 75}, {1, 1, 50}, {0, 0, 0}, {1, 7, 12}, {1, 199, 0},
                        {3, 197, 2}, {1, 0, 100}, {2'000'000'000, 2'000'000'000, 50}};
    for (const auto& a : availability)
        EXPECT_EQ(availabilityPercent(a.s, a.f), a.percent) << a.s << "/" << a.f;

    // Values up to 1024 stay in b/s and larger ones step up by 1024 per unit, halves again going
    // to even. So 1536/1024 = 1.5 gives 2 Kb/s and 2560/1024 = 2.5 also gives 2. 1048576 is still
    // 1024 Kb/s while one more is 1 Mb/s, 0 reads as N/A, and 5368709120 checks a value past 32
    // bits.
    const struct {
        std::int64_t t;
        const char* text;
    } speeds[] = {{1025, "1 Kb/s"},          {1536, "2 Kb/s"},      {2560, "2 Kb/s"},
                  {1024, "1024 b/s"},        {0, "N/A"},            {1, "1 b/s"},
                  {1048576, "1024 Kb/s"},    {1048577, "1 Mb/s"},   {3 * 1048576 / 2, "2 Mb/s"},
                  {1073741825, "1 Gb/s"},    {5368709120, "5 Gb/s"}};
    for (const auto& s : speeds)
        EXPECT_EQ(topSpeedText(s.t), s.text) << s.t;

    // .tlk is added unless the chosen name already ends in it in any letter case: MySite.txt
    // becomes MySite.txt.tlk, a bare tlk with no dot still gains the ending, and .tlk alone is
    // kept as it is.
    const struct {
        const char* chosen;
        const char* name;
    } names[] = {{"MySite.TLK", "MySite.TLK"}, {"MySite.txt", "MySite.txt.tlk"},
                 {"ab", "ab.tlk"},             {"tlk", "tlk.tlk"},
                 {".tlk", ".tlk"},             {"/home/ann/sites/x", "/home/ann/sites/x.tlk"}};
    for (const auto& n : names)
        EXPECT_EQ(linkFileName(n.chosen), n.name);
}

// One host record as the fixture writes it; s, f and topSpeed go to the SucessfulLogins,
// failedLogins and topSpeed values.
struct Host {
    const char* name;
    const char* port;
    const char* user;
    int s, f;
    std::int64_t topSpeed;
};

// The ten hosts cover every text case: 0/0 logins, a zero top speed, speeds in each unit, ports
// whose text order differs from their number order, and usernames in mixed case.
const Host kHosts[] = {
    {"a.example", "21", "anna", 3, 1, 1025},     {"b.example", "2121", "bob", 1, 1, 1536},
    {"c.example", "990", "carl", 0, 0, 2560},    {"d.example", "21", "Dora", 9, 1, 1024},
    {"e.example", "22", "eve", 1, 2, 0},         {"f.example", "8021", "frank", 5, 0, 1073741825},
    {"g.example", "2100", "gus", 2, 1, 3145728}, {"h.example", "21", "hal", 1, 3, 500},
    {"i.example", "65000", "ida", 7, 3, 1048577}, {"j.example", "9", "Jo", 99, 1, 10},
};

// Builds a site manager over its own launcher environment. questions records every yes/no text and
// every save-file proposal, while answerYes and fileToChoose set what the hooked services answer.
struct Manager {
    LauncherEnv env;
    launchertest::Recorder recorder;
    tandrel::launcher::ConnectDialog connectDialog;
    SiteManager form{&connectDialog};
    std::vector<QString> questions;
    bool answerYes = true;
    QString fileToChoose;

    explicit Manager(bool withHosts = true) {
        if (withHosts) {
            // Written out of order: the tree lists them alphabetically.
            for (int i = 9; i >= 0; --i) {
                const Host& h = kHosts[i];
                // Index 4, e.example, gets an empty initial folder, which its tip later shows as
                // (default).
                const std::string folder = i == 4 ? "" : std::string("/pub/") + h.name + "/";
                env.addHost(h.name, h.port, h.user, std::string("pw-") + h.name, folder);
                const std::string key = std::string(tandrel::kConnectKey) + "\\" + h.name;
                env.reg().writeInt(key, "SucessfulLogins", h.s);
                env.reg().writeInt(key, "failedLogins", h.f);
                // The top speed is clamped to INT32_MAX because it is written as a 32-bit integer.
                env.reg().writeInt(key, "topSpeed", static_cast<std::int32_t>(
                                                        std::min<std::int64_t>(h.topSpeed, INT32_MAX)));
            }
        }
        form.services().askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answerYes;
        };
        form.services().chooseSaveFile = [this](QWidget*, const QString& proposed,
                                                const QString& filter) {
            questions.push_back(proposed + " | " + filter);
            return fileToChoose;
        };
        // popUp runs only after the hosts are written and the services are hooked, and the tests
        // expect all ten rows in the list it shows.
        form.popUp();
    }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < form.siteList->topLevelItemCount(); ++i)
            out << form.siteList->topLevelItem(i)->text(c);
        return out;
    }
    // Joins the five cells of each row with '|', as in a.example|21|anna|75%|1 Kb/s, so a whole
    // row compares as one string.
    QStringList rowTexts() const {
        QStringList out;
        for (int i = 0; i < form.siteList->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << form.siteList->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    // Selects the row whose host matches and deselects every other row, so one call replaces any
    // earlier selection.
    void select(const QString& host) {
        for (int i = 0; i < form.siteList->topLevelItemCount(); ++i)
            form.siteList->topLevelItem(i)->setSelected(form.siteList->topLevelItem(i)->text(0) ==
                                                        host);
    }
};

TEST(SiteManager, ListsEveryHostWithItsStatistics) {
    Manager m;
    EXPECT_EQ(m.form.windowTitle(), "Site manager");
    QStringList headers;
    for (int c = 0; c < m.form.siteList->columnCount(); ++c)
        headers << m.form.siteList->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Host", "Port", "Username", "Availability", "Top speed"}));
    EXPECT_GE(m.form.siteList->columnWidth(0), 129);
    ASSERT_EQ(m.form.siteList->topLevelItemCount(), 10);
    EXPECT_EQ(m.rowTexts()[0], "a.example|21|anna|75%|1 Kb/s");
    EXPECT_EQ(m.rowTexts()[1], "b.example|2121|bob|50%|2 Kb/s");
    EXPECT_EQ(m.rowTexts()[2], "c.example|990|carl|0%|2 Kb/s");
    // Dora logs 9 of 10 for 90%, and e.example's 1 of 3 is 33.3, shown as 33%; its zero speed
    // reads N/A.
    EXPECT_EQ(m.rowTexts()[3], "d.example|21|Dora|90%|1024 b/s");
    EXPECT_EQ(m.rowTexts()[4], "e.example|22|eve|33%|N/A");
    EXPECT_EQ(m.rowTexts()[5], "f.example|8021|frank|100%|1 Gb/s");
    // Image 1 (poor) at 50% or less.
    const int images[] = {0, 1, 1, 0, 1, 0, 0, 1, 0, 0};
    // Exactly 50% still counts as poor: b.example gets image 1, while g.example at 2/3 and
    // i.example at 70% get image 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m.form.siteList->topLevelItem(i)->data(0, Qt::UserRole).toInt(), images[i]) << i;

    EXPECT_EQ(m.form.rowTip(m.form.siteList->topLevelItem(0)),
              "Server: a.example\r\nPort: 21\r\nUsername: anna\r\nAvailability: 75% (3/4)\r\n"
              "Top speed: 1 Kb/s\r\nInitial dir: /pub/a.example/\r\n");
    // e.example was stored with an empty folder, so its tip ends with (default) instead of a path.
    EXPECT_TRUE(
        m.form.rowTip(m.form.siteList->topLevelItem(4)).endsWith("\r\nInitial dir: (default)\r\n"));
}

TEST(SiteManager, SortsByEachColumnAsTextReversingOnEveryClick) {
    Manager m;
    const QStringList rowsBefore = m.rowTexts();
    // sortAscending names the order the next click will use, and each click sorts that way and
    // then flips it. The check below therefore uses the value read before the click.
    EXPECT_FALSE(m.form.sortAscending());
    for (int c = 0; c < 5; ++c) {
        for (int click = 0; click < 2; ++click) {
            const bool ascending = m.form.sortAscending();
            m.form.siteList->header()->sectionClicked(c);
            EXPECT_NE(m.form.sortAscending(), ascending);
            const QStringList keys = m.column(c);
            for (int i = 1; i < keys.size(); ++i) {
                const int order = QString::localeAwareCompare(keys[i - 1], keys[i]);
                EXPECT_TRUE(ascending ? order <= 0 : order >= 0)
                    << "column " << c << ": " << keys.join(',').toStdString();
            }
            // Rows move whole.
            QStringList now = m.rowTexts(), before = rowsBefore;
            now.sort();
            before.sort();
            EXPECT_EQ(now, before);
        }
    }
    // Ports compare as text, and equal keys keep the order they had.
    EXPECT_FALSE(m.form.sortAscending());
    // Ten clicks have left the flag false again, so this click sorts descending.
    m.form.siteList->header()->sectionClicked(0); // descending by host: j..a
    m.form.siteList->header()->sectionClicked(1); // ascending by port
    // As text, 2100 and 2121 come before 22, and 9 comes after 8021.
    EXPECT_EQ(m.column(1), (QStringList{"21", "21", "21", "2100", "2121", "22", "65000", "8021",
                                        "9", "990"}));
    // The three port-21 rows keep the h, d, a order of the descending host sort, which shows the
    // sort is stable.
    EXPECT_EQ(m.column(0).mid(0, 3), (QStringList{"h.example", "d.example", "a.example"}));
}

TEST(SiteManager, SortingHasNoRowLimit) {
    std::vector<SiteRow> rows;
    // 7919 shares no factor with 12000, so the keys are 0 to 11999, each once, in scrambled order.
    // Padding to five digits makes their text order equal their number order.
    for (int i = 0; i < 12000; ++i)
        rows.push_back({QString::number((i * 7919) % 12000).rightJustified(5, '0'), {}, {}, {}, {}, 0});
    bool ascending = true;
    tandrel::launcher::sortSiteRows(rows, SiteColumn::Host, ascending);
    ASSERT_EQ(rows.size(), 12000u);
    EXPECT_EQ(rows.front().host, "00000");
    EXPECT_EQ(rows.back().host, "11999");
    // The flag is flipped after use, just as a header click does.
    EXPECT_FALSE(ascending);
}

TEST(SiteManager, RemoveAsksThenDeletesTheWholeHostRecord) {
    Manager m;
    // With no row selected, removing only reports an error.
    m.form.removeSite();
    ASSERT_EQ(m.recorder.errors.size(), 1u);
    EXPECT_EQ(m.recorder.errors[0], "No server to remove selected.");

    // Adds a sub-record under c.example, so the removal below must take the whole tree and not
    // just the host's own values.
    m.env.addAccount("c.example", 1, "carl", "x");
    const std::string key = std::string(tandrel::kConnectKey) + "\\c.example";
    m.select("c.example");
    m.answerYes = false;
    // Answering no leaves both the record and the row in place.
    m.form.removeButton->click();
    EXPECT_EQ(m.questions.back(), "Are you sure you want to remove 'c.example' from your connect list?");
    EXPECT_TRUE(m.env.reg().keyExists(key));
    EXPECT_EQ(m.form.siteList->topLevelItemCount(), 10);

    m.answerYes = true;
    // The Delete key on the list removes the row just as the button does.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(m.form.siteList, &del);
    EXPECT_FALSE(m.env.reg().keyExists(key));
    EXPECT_FALSE(m.env.reg().keyExists(key + "\\|1|"));
    EXPECT_EQ(m.form.siteList->topLevelItemCount(), 9);
    EXPECT_FALSE(m.column(0).contains("c.example"));

    // Removing the last host must leave an empty list and no sub-key at all under the connect key.
    Manager one(false);
    one.env.addHost("only.example", "21", "u", "p", "/");
    one.form.fillList();
    one.select("only.example");
    one.form.removeSite();
    EXPECT_EQ(one.form.siteList->topLevelItemCount(), 0);
    EXPECT_TRUE(one.env.reg().subKeyNames(tandrel::kConnectKey).empty());
}

// The context menu's Encryption entries show the selected host's choice and store a new one
// in its record; a record from before TLS reads as "when offered".
TEST(SiteManager, EncryptionMenuShowsAndStoresTheHostsChoice) {
    Manager m;
    const std::string key = std::string(tandrel::kConnectKey) + "\\d.example";
    m.select("d.example");
    // Emitting aboutToShow makes the menu mark the host's stored choice. The lambda returns the
    // data of the checked action, or -1 when none is checked.
    auto checked = [&] {
        Q_EMIT m.form.EncryptionMenu->aboutToShow();
        for (QAction* a : m.form.EncryptionMenu->actions())
            if (a->isChecked())
                return a->data().toInt();
        return -1;
    };
    EXPECT_FALSE(m.env.reg().valueExists(key, "Encryption"));
    EXPECT_EQ(checked(), tandrel::Encryption::WhenOffered);

    // Action positions follow the enum values, so the index picks the Required entry.
    m.form.EncryptionMenu->actions().at(tandrel::Encryption::Required)->trigger();
    EXPECT_EQ(m.env.reg().readInt(key, "Encryption"), tandrel::Encryption::Required);
    EXPECT_EQ(checked(), tandrel::Encryption::Required);

    // A stored value that matches no entry shows as WhenOffered and raises no error.
    m.env.reg().writeInt(key, "Encryption", 9); // edited by hand: means nothing
    EXPECT_EQ(checked(), tandrel::Encryption::WhenOffered);
    EXPECT_TRUE(m.recorder.errors.empty());
}

TEST(SiteManager, ConnectHandsTheHostToANewSession) {
    Manager m;
    m.form.connectToSite();
    ASSERT_EQ(m.recorder.errors.size(), 1u);
    EXPECT_EQ(m.recorder.errors[0], "No server to connect to selected.");

    // The dialog is given /kept/ as its folder, and the hand-over below carries /kept/, not
    // g.example's stored /pub/g.example/. The host, port, user and password still come from the
    // record.
    m.connectDialog.fillFrom({"x", "1", "y", "z", QString("/kept/"), std::nullopt});
    m.select("g.example");
    QTreeWidgetItem* row = m.form.siteList->selectedItems().front();
    // A double-click on a row connects just as connectToSite does.
    m.form.siteList->itemDoubleClicked(row, 0);
    ASSERT_TRUE(launchertest::waitUntil([&] { return !m.env.coreStarts().empty(); }));
    EXPECT_EQ(m.env.coreStarts(), std::vector<std::string>{"START"});
    EXPECT_EQ(m.env.plainHandOver("Host"), "g.example");
    EXPECT_EQ(m.env.plainHandOver("Port"), "2100");
    EXPECT_EQ(m.env.plainHandOver("Username"), "gus");
    EXPECT_EQ(m.env.plainHandOver("Password"), "pw-g.example");
    EXPECT_EQ(m.env.plainHandOver("initialDir"), "/kept/");
    EXPECT_FALSE(m.form.isVisible());
}

TEST(SiteManager, WritesOwnerOnlySiteLinkFiles) {
    Manager m;
    m.form.createLink();
    ASSERT_EQ(m.recorder.errors.size(), 1u);
    EXPECT_EQ(m.recorder.errors[0], "Cannot create TandLink without any server selected.");

    testsupport::TempDir out;
    m.select("d.example");
    // An empty choice means the save dialog was cancelled, so no file may appear.
    m.fileToChoose.clear(); // cancelled: nothing
    m.form.createLink();
    // The proposed name is the host plus .tlk, given together with the file filter.
    EXPECT_EQ(m.questions.back(), "d.example.tlk | TandLink files (*.tlk)");
    EXPECT_TRUE(fs::is_empty(out.path()));

    // An older file with loose permissions is replaced, and ends owner-only.
    testsupport::writeFile(out.path() / "MySite.txt.tlk", "old");
    fs::permissions(out.path() / "MySite.txt.tlk", fs::perms(0644));
    m.fileToChoose = QString::fromStdString((out.path() / "MySite.txt").string());
    m.form.createLink();
    const fs::path file = out.path() / "MySite.txt.tlk";
    const std::string key = std::string(tandrel::kConnectKey) + "\\d.example";
    auto& reg = m.env.reg();
    // The file holds five lines ending in CRLF: the scrambled host, then the port, username,
    // password and initial folder copied as stored, which are already scrambled in the record.
    EXPECT_EQ(testsupport::readFile(file),
              tandrel::scrambleText("d.example") + "\r\n" + reg.readString(key, "port") + "\r\n" +
                  reg.readString(key, "username") + "\r\n" + reg.readString(key, "password") +
                  "\r\n" + reg.readString(key, "initialDir") + "\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The file must end at 0600 even though it existed before at 0644.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";

    // A path inside a missing folder makes createLink report an error that names the chosen path.
    m.fileToChoose = QString::fromStdString(out.str() + "/no/such/folder/x.tlk");
    m.form.createLink();
    ASSERT_EQ(m.recorder.errors.size(), 2u);
    EXPECT_TRUE(m.recorder.errors[1].startsWith("The site link file '" + m.fileToChoose));
}

} // namespace
