// Where the programs find their help pages: beside the installed programs (bin/ and
// share/tandrel/help/ under one prefix), as InstallDir in the settings tree names them; and
// what the user is told when nothing on the desktop can show them.
#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/GlobalConsts.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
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

// Only the desktop's opener and the few tools it needs, no browser at all: the machine of a user
// who never installed one, whatever this test machine has.
struct NoBrowserDesktop {
    NoBrowserDesktop() {
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        fs::create_directories(dir.path() / "empty");
        for (const char* tool : {"xdg-open", "xdg-mime", "sed", "grep", "cut", "tr", "head",
                                 "readlink", "basename", "dirname", "cat", "awk", "which"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(tool));
            if (!found.isEmpty())
                fs::create_symlink(found.toStdString(), bin / tool);
        }
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
        for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"})
            qputenv(name, QByteArray::fromStdString((dir.path() / "empty").string()));
        for (const char* name : {"BROWSER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
    }
    ~NoBrowserDesktop() { qputenv("PATH", path); }

    QByteArray path = qgetenv("PATH");
    testsupport::TempDir dir;
};

// Every message box that shows up, closed as the user would close it once read.
QStringList boxesShownWithin(std::chrono::milliseconds limit) {
    QStringList texts;
    testsupport::pumpUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->close();
                }
            return !texts.isEmpty();
        },
        limit);
    return texts;
}

TEST(HelpLookup, WithoutABrowserF1SaysSoAndNamesThePage) {
    if (QStandardPaths::findExecutable("xdg-open").isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed";
    testsupport::TempRegistry registry;
    testsupport::TempDir prefix;
    const fs::path bin = prefix.path() / "bin";
    const fs::path page = prefix.path() / "share" / "tandrel" / "help" / "index.html";
    fs::create_directories(bin);
    testsupport::writeFile(page, "<p id=\"IntroductionID\"></p>");
    setInstallDir(bin);
    NoBrowserDesktop desktop;

    // A box may come at once (a modal one, before this returns) or when the opener has ended.
    QStringList shown;
    QTimer::singleShot(50, [&] { shown = boxesShownWithin(std::chrono::seconds(20)); });
    showHelpTopic(QLatin1String(help::kIntroduction));
    testsupport::pumpUntil([&] { return !shown.isEmpty(); }, std::chrono::seconds(25));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], noViewerText(QUrl::fromLocalFile(q(page))));
    EXPECT_TRUE(shown[0].contains(q(page))) << shown[0].toStdString();
}
