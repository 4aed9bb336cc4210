#include "shared/SettingsSetup.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/SendToSeed.h"
#include "shared/Trace.h"
#include "shared/XdgDirs.h"

#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

constexpr std::string_view kInstallDir = "InstallDir";
constexpr std::string_view kUpdateServer = "updateServer";

} // namespace

bool settingsTreeIncomplete(platform::Registry& reg) {
    if (!reg.valueExists(kRootKey, kInstallDir) || !reg.valueExists(kRootKey, kUpdateServer) ||
        !reg.keyExists(kStayAliveKey))
        return true;
    for (const auto& v : kInitialIntegers)
        if (!reg.valueExists(kRootKey, v.name))
            return true;
    return false;
}

int prepareSettingsTree(platform::Registry& reg, const SettingsSetup& setup) {
    int added = 0;
    reg.transaction([&] {
        reg.createKey(kRootKey);
        if (setup.replaceInstallDir || !reg.valueExists(kRootKey, kInstallDir))
            reg.writeString(kRootKey, kInstallDir, setup.installDir);
        for (const auto& v : kInitialIntegers) {
            if (!reg.valueExists(kRootKey, v.name)) {
                reg.writeInt(kRootKey, v.name, v.value);
                ++added;
            }
        }
        // The update check asks this address; a packager or a test points it elsewhere.
        if (setup.updateServer)
            reg.writeString(kRootKey, kUpdateServer, *setup.updateServer);
        else if (!reg.valueExists(kRootKey, kUpdateServer))
            reg.writeString(kRootKey, kUpdateServer, TANDREL_UPDATE_SERVER);
        // Without a list an idle session would send nothing and be dropped by the server.
        // A list that exists is the user's, even an empty one.
        if (!reg.keyExists(kStayAliveKey)) {
            reg.createKey(kStayAliveKey);
            reg.writeString(kStayAliveKey, "c1", "NOOP");
            reg.writeInt(kStayAliveKey, "w1", 2);
        }
    });
    return added;
}

std::string runningProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec).string();
    return self.parent_path().string();
}

void completeSettingsTree(platform::Registry& reg) {
    if (!settingsTreeIncomplete(reg))
        return;
    prepareSettingsTree(reg, {runningProgramFolder(), false, std::nullopt});
    // The session's own folder; one the user emptied or removed stays as it is once the tree
    // is complete.
    try {
        std::string desktop = xdg::userDir("DESKTOP");
        if (desktop.empty())
            desktop = xdg::homeDir() + "/Desktop";
        seedSendToFolder(xdg::dataHome(), desktop);
    } catch (const std::exception& e) {
        debugTrace(std::string("Send To folder: ") + e.what());
    }
}

void completeSettingsOnStart() {
    try {
        platform::Registry reg;
        completeSettingsTree(reg);
    } catch (const std::exception& e) {
        debugTrace(std::string("Settings not completed: ") + e.what());
    }
}

} // namespace tandrel
