// The launcher's autostart entry and its place as the handler of ftp: addresses, in private
// XDG folders: set, unset, the user's previous handler kept and given back, and nothing that
// is not the launcher's ever removed or overwritten.
#include "platform/registry/Registry.h"
#include "shared/DesktopSession.h"
#include "shared/GlobalConsts.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace desktop = tandrel::desktop;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A user's file with comments, other sections and other defaults around the ftp: line.
const std::string kBusyList = "# my associations\n"
                              "[Added Associations]\n"
                              "x-scheme-handler/ftp=filezilla.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "text/html=firefox.desktop\n"
                              "x-scheme-handler/ftp=filezilla.desktop;\n"
                              "image/png = eog.desktop\n"
                              "\n"
                              "[Removed Associations]\n"
                              "x-scheme-handler/ftp=old.desktop;\n";

std::string backup(platform::Registry& reg) {
    const auto v = reg.readValue(tandrel::kRootKey, desktop::kFtpBackupValue);
    return v ? "=" + v->text : "(absent)";
}

TEST(FtpHandler, SetAndUnsetKeepTheUsersOwnHandlerAndEverythingElse) {
    struct Case {
        const char* name;
        std::string before;      // mimeapps.list before; "" = no file
        std::string whileSet;    // the ftp: value while ours
        std::string afterUnset;  // the whole file after giving ftp: back
    };
    const Case cases[] = {
        {"no file at all", "", "tandrel-ftp.desktop;", "[Default Applications]\n"},
        {"a file without a defaults section", "[Added Associations]\ntext/plain=gedit.desktop;\n",
         "tandrel-ftp.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"},
        {"a foreign handler among other lines", kBusyList, "tandrel-ftp.desktop;", kBusyList},
    };
    for (const Case& c : cases) {
        testsupport::TempRegistry tree;
        platform::Registry reg;
        const fs::path list = desktop::mimeAppsFile();
        if (!c.before.empty())
            writeFile(list, c.before);
        const auto previous = desktop::defaultApplication(desktop::kFtpScheme);

        desktop::claimFtpHandler("/opt/my apps/tandrel");
        EXPECT_EQ(desktop::defaultApplication(desktop::kFtpScheme), c.whileSet) << c.name;
        EXPECT_TRUE(desktop::ftpHandlerIsOurs()) << c.name;
        EXPECT_EQ(backup(reg), "=" + previous.value_or("")) << c.name;
        const std::string entry =
            readFile(fs::path(tree.dir()) / "data/applications" / desktop::kFtpHandlerEntry);
        EXPECT_NE(entry.find("Exec=\"/opt/my apps/tandrel\" %u\n"), std::string::npos) << entry;

        // Claiming again (the dialog opening while we are the handler) must not take our own
        // entry for the user's previous handler.
        desktop::claimFtpHandler("/opt/my apps/tandrel");
        EXPECT_EQ(backup(reg), "=" + previous.value_or("")) << c.name;

        desktop::releaseFtpHandler();
        EXPECT_EQ(readFile(list), c.afterUnset) << c.name;
        EXPECT_EQ(desktop::defaultApplication(desktop::kFtpScheme), previous) << c.name;
        EXPECT_FALSE(desktop::ftpHandlerIsOurs()) << c.name;
        EXPECT_EQ(backup(reg), "(absent)") << c.name;
    }
}

TEST(FtpHandler, AHandlerChosenElsewhereIsNeverLost) {
    testsupport::TempRegistry tree;
    platform::Registry reg;
    writeFile(desktop::mimeAppsFile(), "[Default Applications]\nx-scheme-handler/ftp=a.desktop\n");
    desktop::claimFtpHandler("/usr/bin/tandrel");

    // The user picks another program in the desktop's settings while we hold a backup.
    desktop::setDefaultApplication(desktop::kFtpScheme, "b.desktop");
    desktop::releaseFtpHandler();
    EXPECT_EQ(desktop::defaultApplication(desktop::kFtpScheme), "b.desktop");
    EXPECT_EQ(backup(reg), "(absent)");

    // Made the handler without our dialog (no backup): giving it back removes only our line.
    writeFile(desktop::mimeAppsFile(),
              "[Default Applications]\nx-scheme-handler/ftp=tandrel.desktop;\ntext/x-c=vim.desktop\n");
    EXPECT_TRUE(desktop::ftpHandlerIsOurs());
    desktop::releaseFtpHandler();
    EXPECT_EQ(readFile(desktop::mimeAppsFile()), "[Default Applications]\ntext/x-c=vim.desktop\n");
}

TEST(Autostart, WritesRemovesAndRespectsEntriesItDidNotWrite) {
    testsupport::TempRegistry tree;
    const fs::path file = desktop::autostartFile();
    EXPECT_EQ(file, tree.dir() / "config/autostart/tandrel.desktop");
    EXPECT_FALSE(desktop::autostartEnabled());

    desktop::setAutostart(true, "/opt/t/tandrel");
    EXPECT_TRUE(desktop::autostartEnabled());
    EXPECT_NE(readFile(file).find("\nExec=/opt/t/tandrel /BOOT\n"), std::string::npos);

    // The desktop's own switch for an autostart entry turns it off without removing it.
    writeFile(file, readFile(file) + "Hidden=true\n");
    EXPECT_FALSE(desktop::autostartEnabled());
    desktop::setAutostart(false, "/opt/t/tandrel");
    EXPECT_FALSE(fs::exists(file));
    desktop::setAutostart(false, "/opt/t/tandrel"); // nothing there: nothing happens

    const std::string mine = "[Desktop Entry]\nType=Application\nExec=tandrel --my-way\n";
    writeFile(file, mine);
    EXPECT_FALSE(desktop::autostartEnabled());
    desktop::setAutostart(false, "/opt/t/tandrel");
    EXPECT_EQ(readFile(file), mine);
}

} // namespace
