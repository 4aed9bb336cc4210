// End to end: the site manager writes a site link file for a host the user has been to, and
// the launcher given that file (as a file manager hands it over) starts a session that logs in
// to the real server.
#include "launcher/ConnectDialog.h"
#include "launcher/Hooks.h"
#include "launcher/SiteManager.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testsupport::eventually;

TEST(SiteLinkSession, ASiteLinkFileFromTheSiteManagerLogsASessionIn) {
    testsupport::TempRegistry tree;
    testsupport::TempDir home;
    ASSERT_EQ(testsupport::runCommand(testsupport::programPath("tandrel-setup") +
                                      " --quiet --no-desktop"),
              0);
    platform::Registry reg;
    reg.writeInt(tandrel::kRootKey, "showTipOfTheDay", 0);
    testsupport::PyFtpServer server;

    // The record a session left behind after an earlier visit, password kept.
    const std::string key = tandrel::hostKey(server.host());
    reg.writeString(key, "port", tandrel::scrambleText(std::to_string(server.port())));
    reg.writeString(key, "username", tandrel::scrambleText(server.user()));
    reg.writeString(key, "password", tandrel::scrambleText(server.password()));
    reg.writeString(key, "initialDir", tandrel::scrambleText("/"));
    reg.writeInt(key, "SucessfulLogins", 4);
    reg.writeInt(key, "failedLogins", 0);

    // A name with a blank, which a file manager passes on as a file:// address.
    const fs::path link = home.path() / "my site.tlk";
    {
        tandrel::launcher::ScopedHooks quiet({[](QWidget*, const QString&) { FAIL(); }, {}, {}});
        tandrel::launcher::ConnectDialog connectDialog;
        tandrel::launcher::SiteManager manager(&connectDialog);
        manager.services().chooseSaveFile = [&](QWidget*, const QString&, const QString&) {
            return QString::fromStdString((home.path() / "my site").string());
        };
        manager.fillList();
        ASSERT_EQ(manager.siteList->topLevelItemCount(), 1);
        manager.siteList->topLevelItem(0)->setSelected(true);
        manager.Button1Click();
    }
    ASSERT_TRUE(fs::exists(link));

    fs::create_directory(home.path() / "run");
    const std::string marker = "TANDREL_REGISTRY=" + tree.file();
    testsupport::MarkedProcesses cleanup(marker);
    const std::string address =
        QUrl::fromLocalFile(QString::fromStdString(link.string())).toString(QUrl::FullyEncoded)
            .toStdString();
    ASSERT_NE(address.find("%20"), std::string::npos);
    const std::string command = "cd / && XDG_RUNTIME_DIR='" + home.str() +
                                "/run' QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 '" +
                                testsupport::programPath("tandrel") + "' '" + address +
                                "' >/dev/null 2>&1 &";
    ASSERT_EQ(testsupport::runCommand(command), 0);

    auto logins = [&] {
        const auto v = reg.readValue(key, "SucessfulLogins");
        return v && v->type == platform::ValueType::Int ? v->number : 0;
    };
    ASSERT_TRUE(eventually([&] { return logins() >= 5; }, std::chrono::seconds(30)))
        << server.log();
    EXPECT_EQ(reg.readString(tandrel::kConnectKey, "File"), "") << "the session took the hand-over";
}

} // namespace
