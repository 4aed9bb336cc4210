// Where the programs find their help pages: beside the installed programs (bin/ and
// share/tandrel/help/ under one prefix), as InstallDir in the settings tree names them.
#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/GlobalConsts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tandrel;

namespace {

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

void setInstallDir(const fs::path& dir) {
    platform::Registry().writeString(kRootKey, "InstallDir", dir.string());
}

} // namespace

TEST(HelpLookup, FindsThePagesOfAnInstalledPrefix) {
    testsupport::TempRegistry registry;
    testsupport::TempDir prefix;
    const fs::path bin = prefix.path() / "stage" / "bin";
    const fs::path help = prefix.path() / "stage" / "share" / "tandrel" / "help";
    fs::create_directories(bin);
    testsupport::writeFile(help / "index.html", "<p id=\"IntroductionID\"></p>");
    testsupport::writeFile(help / "search.html", "<p></p>");
    setInstallDir(bin);

    EXPECT_EQ(helpFile(), q(help / "index.html"));
    EXPECT_EQ(helpUrl(QLatin1String(help::kSearch)), QUrl::fromLocalFile(q(help / "search.html")));
    const QUrl start = helpUrl(QLatin1String(help::kIntroduction));
    EXPECT_EQ(start.toLocalFile(), q(help / "index.html"));
    EXPECT_EQ(start.fragment(), QLatin1String("IntroductionID"));
    // A topic whose page this installation lacks opens the start page instead.
    EXPECT_EQ(helpUrl(QLatin1String(help::kTextEditor)), start);
}

TEST(HelpLookup, PagesInAHelpFolderBesideThePrograms) {
    testsupport::TempDir dir;
    EXPECT_TRUE(helpFileBeside(q(dir.path())).isEmpty());
    testsupport::writeFile(dir.path() / "help" / "index.html", "<p></p>");
    EXPECT_EQ(helpFileBeside(q(dir.path())), q(dir.path() / "help" / "index.html"));
}

TEST(HelpLookup, WithoutPagesAtInstallDirTheBuildTreeCopyIsUsed) {
    testsupport::TempRegistry registry;
    testsupport::TempDir empty;
    setInstallDir(empty.path());
    // This test runs from build/tests; the build copies the pages to build/share/tandrel/help.
    const fs::path copied = fs::path(TANDREL_BINARY_DIR) / "share" / "tandrel" / "help";
    EXPECT_EQ(helpFile(), QDir::cleanPath(q(copied / "index.html")));
}
