// The desktop's default application for a file name, read from a private set of XDG folders:
// the user's choice, an association of the system's, the desktop entry's name and command line
// with its quoting undone and its field codes kept.
#include "qtplatform/shell/DesktopApps.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel;
namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::writeFile;

namespace {

TEST(DesktopApps, DefaultApplicationsFromAPrivateDesktop) {
    testsupport::TempDir tmp;
    const fs::path t = tmp.path();
    writeFile(t / "config/mimeapps.list", "[Default Applications]\n"
                                      "text/plain=missing.desktop;editor.desktop;\n"
                                      "[Added Associations]\n"
                                      "image/png=viewer.desktop\n");
    writeFile(t / "etc-xdg/mimeapps.list", "[Default Applications]\napplication/pdf=pdf.desktop\n");
    writeFile(t / "data/applications/editor.desktop",
          "[Desktop Entry]\nType=Application\nName[de]=Bearbeiter\nName=My Editor\n"
          "Exec=\"/opt/My Editor/bin/editor\" --new-window %F\n");
    writeFile(t / "data/applications/viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    writeFile(t / "sys/applications/pdf.desktop",
          "[Desktop Entry]\nName=Pages\n"
          "Exec=pdfview --title \"A \\\\\"quoted\\\\\" title\" --zoom\\s2 %f\n");
    ScopedEnv config("XDG_CONFIG_HOME", (t / "config").string());
    ScopedEnv configDirs("XDG_CONFIG_DIRS", (t / "etc-xdg").string());
    ScopedEnv data("XDG_DATA_HOME", (t / "data").string());
    // The system's MIME database stays visible; its applications come after ours.
    ScopedEnv dataDirs("XDG_DATA_DIRS", (t / "sys").string() + ":/usr/share");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);

    // The user's first choice is not installed: the next one is taken.
    const auto editor = defaultApplicationFor("notes.txt");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->id, "editor.desktop");
    EXPECT_EQ(editor->name, "My Editor");
    EXPECT_EQ(editor->exec, (QStringList{"/opt/My Editor/bin/editor", "--new-window", "%F"}));
    EXPECT_EQ(associatedProgram("README.TXT"), "editor");

    // An added association; an entry without Exec is named by its Name.
    const auto viewer = defaultApplicationFor("photo.png");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->desktopFile,
              QString::fromStdString((t / "data/applications/viewer.desktop").string()));
    EXPECT_EQ(associatedProgram("photo.png"), "Viewer");

    // The system's list and entry; both layers of quoting undone.
    const auto pages = defaultApplicationFor("manual.pdf");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->exec,
              (QStringList{"pdfview", "--title", "A \"quoted\" title", "--zoom", "2", "%f"}));
    EXPECT_EQ(associatedProgram("manual.pdf"), "pdfview");

    EXPECT_FALSE(defaultApplicationFor("x.zqx-unknown"));
    EXPECT_EQ(associatedProgram("x.zqx-unknown"), "Unknown application");
    EXPECT_EQ(associatedProgram("noextension"), "Unknown application");
}

TEST(DesktopApps, ProgramsAreKnownByTheirNames) {
    EXPECT_TRUE(isProgramName("setup.exe"));
    EXPECT_TRUE(isProgramName("SETUP.EXE"));
    EXPECT_FALSE(isProgramName("notes.txt"));
    EXPECT_FALSE(isProgramName("archive.zip"));
}

} // namespace
