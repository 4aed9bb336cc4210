// The history menu: the five most recently used hosts, in the settings tree's order.
#include "launcher/ConnectDialog.h"
#include "launcher/HostList.h"
#include "launcher/LauncherWindow.h"
#include "launcher/TrayPanel.h"
#include "launcher_fixtures.h"
#include "ui_ConnectDialog.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using tandrel::launcher::HostAccess;
using tandrel::launcher::pickRecentHosts;

namespace {

struct PickCase {
    const char* name;
    std::vector<std::int64_t> lastAcc; // hosts h0, h1, ... in this order
    QStringList kept;
};

const PickCase kPickCases[] = {
    {"the two oldest go", {5, 1, 1, 9, 3, 7, 2}, {"h0", "h3", "h4", "h5", "h6"}},
    {"of equally old hosts the first goes", {4, 4, 4, 4, 4, 4}, {"h1", "h2", "h3", "h4", "h5"}},
    {"five or fewer stay as they are", {0, 3, 0}, {"h0", "h1", "h2"}},
    {"none", {}, {}},
};

TEST(RecentHosts, KeepsTheFiveMostRecentInTheirOrder) {
    for (const PickCase& c : kPickCases) {
        std::vector<HostAccess> hosts;
        for (std::size_t i = 0; i < c.lastAcc.size(); ++i)
            hosts.push_back({QStringLiteral("h%1").arg(i), c.lastAcc[i]});
        EXPECT_EQ(pickRecentHosts(hosts), c.kept) << c.name;
    }
}

QStringList menuHosts(QMenu* menu) {
    QStringList hosts;
    for (QAction* a : menu->actions())
        hosts << a->data().toString();
    return hosts;
}

TEST(HistoryMenu, ShowsTheFiveMostRecentHostsAndOpensTheirRecord) {
    launchertest::LauncherEnv env;
    launchertest::Recorder recorder;
    tandrel::launcher::LauncherWindow form({"/BOOT"}, env.consoleFolder());
    form.startTimerTimer();

    form.coolMenuPopup();
    EXPECT_FALSE(form.historyMenu()->menuAction()->isVisible()) << "no hosts, no history";

    // Seven hosts, created out of order; the tree lists them alphabetically. One has never
    // been visited (no lastAcc: counts as 0), one holds a text the session never writes.
    const std::vector<std::pair<std::string, int>> hosts = {
        {"e.example", 3}, {"a.example", 5},   {"b.example", 1}, {"c.example", 1},
        {"d.example", 9}, {"f&g.example", 7}, {"g.example", 2}};
    for (const auto& [name, day] : hosts) {
        env.addHost(name, "2121", "user-" + name, "pw", "/start/");
        env.reg().writeInt(std::string(tandrel::kConnectKey) + "\\" + name, "lastAcc", day);
    }
    env.addHost("h.example", "21", "x", "y", "/");
    env.reg().writeString(std::string(tandrel::kConnectKey) + "\\c.example", "lastAcc", "junk");

    form.coolMenuPopup();
    EXPECT_TRUE(form.historyMenu()->menuAction()->isVisible());
    EXPECT_EQ(menuHosts(form.historyMenu()),
              (QStringList{"a.example", "d.example", "e.example", "f&g.example", "g.example"}));
    // "&" is a mnemonic mark in menus and must show as itself.
    EXPECT_EQ(form.historyMenu()->actions()[3]->text(), "f&&g.example");

    form.historyMenu()->actions()[1]->trigger();
    auto& dialog = *form.connectDialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ui().hostBox->currentText(), "d.example");
    EXPECT_EQ(dialog.ui().portBox->text(), "2121");
    EXPECT_EQ(dialog.ui().initDirEdit->text(), "/start/");
    EXPECT_TRUE(dialog.ui().personalLoginRadio->isChecked());
}

} // namespace

// The stand-in window of a desktop without a notification area offers every item of the tray
// menu, History included from the start: a first connection adds the host while the window
// sits there, and without a window manager it is never activated to notice.
TEST(HistoryMenu, TheWindowWithoutATrayOffersEveryMenuItemAndAFreshHistory) {
    launchertest::LauncherEnv env;
    launchertest::Recorder recorder;
    tandrel::launcher::LauncherWindow form({"/BOOT"}, env.consoleFolder());
    form.startTimerTimer();
    tandrel::launcher::TrayPanel* panel = form.trayPanel();
    ASSERT_NE(panel, nullptr);

    for (QAction* item : form.coolMenu()->actions()) {
        if (item->isSeparator())
            continue;
        QPushButton* button = panel->button(item->text());
        ASSERT_NE(button, nullptr) << item->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << item->text().toStdString();
    }

    // What the pressed History button shows, read while its menu is open.
    auto historyShown = [&] {
        QStringList shown;
        QTimer::singleShot(100, panel, [&] {
            for (QAction* a : form.historyMenu()->actions())
                shown << (a->isEnabled() ? a->data().toString() : "-" + a->text());
            form.historyMenu()->close();
        });
        panel->button("&History")->showMenu();
        return shown;
    };
    EXPECT_EQ(historyShown(), QStringList{"-(no servers used yet)"});

    env.addHost("first.example", "21", "u", "p", "/");
    env.reg().writeInt(std::string(tandrel::kConnectKey) + "\\first.example", "lastAcc", 3);
    EXPECT_EQ(historyShown(), QStringList{"first.example"});
}
