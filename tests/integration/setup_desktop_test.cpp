// tandrel-setup gives the desktop a menu entry that offers the launcher for ftp: addresses and
// site link files, without making it the default for anything, and a hidden one for the editor.
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::runCommand;

using testsupport::readFile;

namespace {

std::string lineStarting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return {};
}

int setup(const testsupport::TempDir& data, const std::string& args) {
    return runCommand("XDG_DATA_HOME='" + data.str() + "' XDG_CONFIG_HOME='" + data.str() +
                      "/config' " + testsupport::programPath("tandrel-setup") + " --quiet " + args);
}

TEST(SetupDesktop, InstallsTheEntryTypeAndIconWithoutBecomingTheDefault) {
    struct Case {
        std::string installDir;
        std::string exec;
        std::string editorExec;
    };
    const Case cases[] = {
        {"/opt/tandrel/bin", "Exec=/opt/tandrel/bin/tandrel %u",
         "Exec=/opt/tandrel/bin/tandpeek %f"},
        // Blanks and a "$" need quoting, and the entry's own escaping doubles the backslash.
        {"/home/ann/my $apps", "Exec=\"/home/ann/my \\\\$apps/tandrel\" %u",
         "Exec=\"/home/ann/my \\\\$apps/tandpeek\" %f"},
    };
    for (const Case& c : cases) {
        testsupport::TempRegistry tree;
        testsupport::TempDir data;
        ASSERT_EQ(setup(data, "--install-dir '" + c.installDir + "'"), 0);

        const std::string entry = readFile(data.path() / "applications/tandrel.desktop");
        EXPECT_EQ(lineStarting(entry, "Exec="), c.exec);
        EXPECT_EQ(
            lineStarting(entry, "MimeType="),
            "MimeType=x-scheme-handler/ftp;x-scheme-handler/sftp;application/x-tandrel-link;");
        EXPECT_EQ(lineStarting(entry, "Icon="), "Icon=tandrel");
        EXPECT_TRUE(fs::exists(data.path() / "icons/hicolor/scalable/apps/tandrel.svg"));
        // The editor's entry only names and shows its windows: no menu item, no file types.
        const std::string editor = readFile(data.path() / "applications/tandpeek.desktop");
        EXPECT_EQ(lineStarting(editor, "Exec="), c.editorExec);
        EXPECT_EQ(lineStarting(editor, "NoDisplay="), "NoDisplay=true");
        EXPECT_EQ(lineStarting(editor, "MimeType="), "");
        EXPECT_TRUE(fs::exists(data.path() / "icons/hicolor/scalable/apps/tandpeek.svg"));
        const std::string type = readFile(data.path() / "mime/packages/tandrel-link-mime.xml");
        EXPECT_NE(type.find("<glob pattern=\"*.tlk\"/>"), std::string::npos);
        EXPECT_NE(type.find("type=\"application/x-tandrel-link\""), std::string::npos);
        if (runCommand("command -v update-mime-database >/dev/null") == 0) {
            EXPECT_NE(
                readFile(data.path() / "mime/globs2").find("application/x-tandrel-link:*.tlk"),
                std::string::npos);
        }
        // File managers and the desktop's opener find the program for a type in this cache.
        if (runCommand("command -v update-desktop-database >/dev/null") == 0) {
            const std::string cache = readFile(data.path() / "applications/mimeinfo.cache");
            EXPECT_NE(cache.find("application/x-tandrel-link=tandrel.desktop;"), std::string::npos)
                << cache;
        }
        // Choosing the default program for addresses is the user's business.
        for (const auto& f : fs::recursive_directory_iterator(data.path()))
            EXPECT_NE(f.path().filename(), "mimeapps.list") << f.path();
    }
}

TEST(SetupDesktop, RunningAgainChangesNothingAndNoDesktopLeavesThemOut) {
    testsupport::TempRegistry tree;
    testsupport::TempDir data;
    ASSERT_EQ(setup(data, "--install-dir /opt/t"), 0);
    const fs::path entry = data.path() / "applications/tandrel.desktop";
    const auto written = fs::last_write_time(entry);
    ASSERT_EQ(setup(data, "--install-dir /opt/t"), 0);
    EXPECT_EQ(fs::last_write_time(entry), written);

    testsupport::TempDir other;
    ASSERT_EQ(setup(other, "--install-dir /opt/t --no-desktop"), 0);
    EXPECT_FALSE(fs::exists(other.path() / "applications"));
}

} // namespace
