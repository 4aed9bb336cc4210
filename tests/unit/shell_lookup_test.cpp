/*
 * Tests lookups in the desktop environment: file-type descriptions, default applications from
 * mimeapps lists and desktop entries, the program associated with a path, and user folders read
 * from user-dirs.dirs. Each test writes its own files into a TempDir and points the XDG variables
 * at them through ScopedEnv, or passes them in a MimeAppsSearch, so the results do not depend on
 * the machine's setup. The .txt description is the exception, since it comes from the desktop's
 * own data.
 */
#include "shared/ShellLookup.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tandrel;
namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::writeFile;

// For an unknown extension, the leading dot is dropped, the rest is uppercased and " File" is
// appended, so ".Ab-c" gives "AB-C File".
TEST(FileTypeDescription, UnknownExtensionFallsBackToItsName) {
    EXPECT_EQ(getFileTypeDescription(".zqx7"), "ZQX7 File");
    EXPECT_EQ(getFileTypeDescription(".Ab-c"), "AB-C File");
    // Known types get the desktop's (translated) description, which is never the fallback.
    const std::string txt = getFileTypeDescription(".txt");
    EXPECT_FALSE(txt.empty());
    EXPECT_NE(txt, "TXT File");
}

TEST(DefaultApplication, UserChoiceThenAssociationsThenCache) {
    testsupport::TempDir tmp;
    const fs::path apps = tmp.path() / "apps";
    const fs::path sys = tmp.path() / "sys";
    writeFile(apps / "editor.desktop",
          "[Desktop Entry]\nName=Editor\nExec=\"/opt/My Editor/bin/editor\" --new %F\n");
    writeFile(apps / "viewer.desktop", "[Desktop Entry]\nName[de]=Betrachter\nName=Viewer\n");
    writeFile(sys / "pager.desktop", "[Desktop Entry]\nName=Pager\nExec=/usr/bin/less %f\n");
    writeFile(tmp.path() / "user.list",
          "[Default Applications]\ntext/plain=gone.desktop;editor.desktop;\n"
          "[Added Associations]\nimage/png=viewer.desktop\n");
    writeFile(sys / "mimeinfo.cache", "[MIME Cache]\ntext/x-log=pager.desktop;\n"
                                  "image/png=pager.desktop;\n");
    const MimeAppsSearch search{{(tmp.path() / "user.list").string()},
                                {apps.string(), sys.string()}};

    const std::string editor = findDefaultApplication({"text/plain"}, search);
    EXPECT_EQ(editor, (apps / "editor.desktop").string()); // the missing first choice is skipped
    EXPECT_EQ(desktopEntryProgram(editor), "editor");
    const std::string viewer = findDefaultApplication({"image/png"}, search);
    EXPECT_EQ(desktopEntryProgram(viewer), "Viewer"); // no Exec: its name
    // The more specific type wins over its parent.
    EXPECT_EQ(desktopEntryProgram(findDefaultApplication({"text/x-log", "text/plain"}, search)),
              "less");
    EXPECT_EQ(findDefaultApplication({"application/x-nothing"}, search), "");
}

// A path to an executable file is returned as its own program. Other paths are looked up by type
// in the desktop-prefixed list, here "Test" becoming test-mimeapps.list under XDG_CONFIG_HOME,
// with desktop files taken from XDG_DATA_HOME/applications.
TEST(AssociatedProgram, ExecutablesAndTheEnvironmentLookup) {
    testsupport::TempDir tmp;
    const fs::path tool = tmp.path() / "tool.sh";
    writeFile(tool, "#!/bin/sh\n");
    fs::permissions(tool, fs::perms::owner_all);
    EXPECT_EQ(getAssociatedProgram(tool.string()), tool.string());

    ScopedEnv config("XDG_CONFIG_HOME", (tmp.path() / "config").string());
    ScopedEnv data("XDG_DATA_HOME", (tmp.path() / "data").string());
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "Test");
    writeFile(tmp.path() / "data" / "applications" / "tview.desktop",
          "[Desktop Entry]\nName=T\nExec=tview %u\n");
    writeFile(tmp.path() / "config" / "test-mimeapps.list",
          "[Default Applications]\ntext/plain=tview.desktop\n");
    EXPECT_EQ(getAssociatedProgram("notes.txt"), "tview");
    // An extension with no association gives the fixed text "Unknown application", not an empty
    // string.
    EXPECT_EQ(getAssociatedProgram("x.unknown-ext-zqx"), "Unknown application");
}

// getTemplatesPath returns empty when user-dirs.dirs is missing. Otherwise it expands $HOME and
// drops the trailing slash. A value that is only "$HOME/" marks the folder as switched off and
// also gives empty.
TEST(UserFolders, TemplatesFromUserDirsOrEmpty) {
    testsupport::TempDir tmp;
    ScopedEnv home("HOME", tmp.str());
    ScopedEnv config("XDG_CONFIG_HOME", (tmp.path() / "cfg").string());
    EXPECT_EQ(getTemplatesPath(), "");
    writeFile(tmp.path() / "cfg" / "user-dirs.dirs",
          "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_TEMPLATES_DIR=\"$HOME/My Templates/\"\n");
    EXPECT_EQ(getTemplatesPath(), tmp.str() + "/My Templates");
    // The user switched the folder off.
    writeFile(tmp.path() / "cfg" / "user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(getTemplatesPath(), "");

    ScopedEnv dataHome("XDG_DATA_HOME", tmp.str() + "/share");
    // getSendToPath builds a fixed path under XDG_DATA_HOME and does not read user-dirs.dirs.
    EXPECT_EQ(getSendToPath(), tmp.str() + "/share/Vorsen/Tandrel/1.2/SendTo");
}
