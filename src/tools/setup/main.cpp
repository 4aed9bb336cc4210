// tandrel-setup: prepares the current user's settings tree for the suite.
//
// It creates the suite's branch, records where the programs are installed, and gives every
// integer setting that the programs read without testing for it its initial value. Run again
// it only adds what is missing: values the user changed stay, and InstallDir follows the
// programs to wherever this copy of tandrel-setup lives. It also gives the desktop an
// application-menu entry, the site link files' type and the icons.

#include "DesktopIntegration.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/SendToSeed.h"
#include "shared/SettingsSetup.h"
#include "shared/XdgDirs.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kHelp = R"(Usage: tandrel-setup [--install-dir DIR] [--update-server URL] [--no-desktop]
                     [--quiet]

Prepares your settings tree for the Tandrel suite:
  - creates the branch \Software\Vorsen\Tandrel\1.2 of the tree,
  - sets InstallDir to the folder that holds the programs (by default the
    folder of this tandrel-setup; --install-dir names another),
  - writes the initial value of every integer setting that is still missing,
  - gives a tree without a keep-alive list the single command NOOP,
  - records the address of the update service (updateServer) when none is
    recorded yet; --update-server sets it (an https:// address; an empty one
    turns the update check off),
  - installs a menu entry for tandrel that offers it for ftp: addresses and
    site link files (*.tlk), the link files' MIME type and the icon under
    $XDG_DATA_HOME (default ~/.local/share), and a hidden entry with an icon
    for the tandpeek editor; --no-desktop leaves them out.
    Tandrel does not become the default program for anything.
  - creates the Send To folder of the session windows,
    $XDG_DATA_HOME/Vorsen/Tandrel/1.2/SendTo, with the targets Desktop,
    Documents and Mail Recipient, unless it exists (it is yours then). Add a
    program's .desktop file, or a link to a folder, to send files there too.
Settings you have changed are kept. Running it again is safe.

The tree is the file named by TANDREL_REGISTRY, or
$XDG_CONFIG_HOME/Vorsen/Tandrel/1.2/registry.sqlite.
)";

// $XDG_DATA_HOME, or its default; a relative value doesn't count, as the base-directory rules
// say.
std::string dataHome() {
    const char* env = std::getenv("XDG_DATA_HOME");
    if (env && env[0] == '/')
        return env;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string installDir;
    std::optional<std::string> updateServer;
    bool quiet = false;
    bool desktop = true;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (args[i] == "--quiet") {
            quiet = true;
        } else if (args[i] == "--no-desktop") {
            desktop = false;
        } else if (args[i] == "--install-dir" && i + 1 < args.size()) {
            installDir = args[++i];
        } else if (args[i] == "--update-server" && i + 1 < args.size()) {
            updateServer = args[++i];
            if (!updateServer->empty() && updateServer->rfind("https://", 0) != 0) {
                std::cerr << "tandrel-setup: the update server must be an https:// address\n";
                return 2;
            }
        } else {
            std::cerr << "tandrel-setup: unknown argument: " << args[i] << "\n\n" << kHelp;
            return 2;
        }
    }
    if (installDir.empty())
        installDir = tandrel::runningProgramFolder();
    std::error_code ec;
    fs::path abs = fs::absolute(installDir, ec);
    if (!ec)
        installDir = abs.lexically_normal().string();
    while (installDir.size() > 1 && installDir.back() == '/')
        installDir.pop_back();

    try {
        platform::Registry reg;
        const int added = tandrel::prepareSettingsTree(reg, {installDir, true, updateServer});
        if (!quiet) {
            std::cout << "Settings tree: " << reg.file() << "\n"
                      << "InstallDir: " << installDir << "\n"
                      << "Initial settings written: " << added << " (already present: "
                      << tandrel::kInitialIntegers.size() - static_cast<size_t>(added) << ")\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "tandrel-setup: " << e.what() << "\n";
        return 1;
    }
    // The session's own folder, not the desktop's: made with --no-desktop too.
    try {
        std::string desk = tandrel::xdg::userDir("DESKTOP");
        if (desk.empty())
            desk = tandrel::xdg::homeDir() + "/Desktop";
        const tandrel::SeedResult seeded = tandrel::seedSendToFolder(dataHome(), desk);
        if (!quiet)
            std::cout << (seeded.created ? "Send To folder created: " : "Send To folder kept: ")
                      << seeded.folder << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tandrel-setup: Send To folder: " << e.what() << "\n";
        return 1;
    }
    if (!desktop)
        return 0;
    try {
        for (const auto& file : setup::installDesktopFiles(dataHome(), installDir))
            if (!quiet)
                std::cout << (file.written ? "Installed: " : "Up to date: ") << file.path << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tandrel-setup: desktop files: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
