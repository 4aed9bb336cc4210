#include "shared/PlainHandOver.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <array>
#include <string_view>

namespace tandrel {

namespace {

constexpr std::array<std::string_view, 6> kPlainNames = {
    "Host", "Port", "Username", "Password", kPasswordInKeyring, "initialDir"};
constexpr std::array<std::string_view, 3> kShellNames = {"shextServer", "shextPath", "shextFiles"};

} // namespace

void storePlainHandOver(const PlainHandOverValues& v) {
    bool inKeyring = false;
    if (const auto keeper = passwordKeeper(); keeper && !v.password.empty())
        inKeyring = keeper->write(handOverPasswordKey(), v.password);
    platform::Registry reg;
    reg.transaction([&] {
        reg.createKey(kConnectKey);
        reg.deleteValue(kConnectKey, "File");
        for (std::string_view name : kShellNames)
            reg.deleteValue(kConnectKey, name);
        reg.writeString(kConnectKey, "Host", scrambleText(v.host));
        reg.writeString(kConnectKey, "Password", inKeyring ? "" : scrambleText(v.password));
        if (inKeyring)
            reg.writeString(kConnectKey, kPasswordInKeyring, "1");
        else
            reg.deleteValue(kConnectKey, kPasswordInKeyring);
        reg.writeString(kConnectKey, "Port", scrambleText(v.port));
        reg.writeString(kConnectKey, "Username", scrambleText(v.username));
        reg.writeString(kConnectKey, "initialDir", scrambleText(v.initialDir));
    });
}

void clearStoredHandOver() {
    try {
        platform::Registry reg;
        reg.transaction([&] {
            reg.deleteValue(kConnectKey, "File");
            for (std::string_view name : kPlainNames)
                reg.deleteValue(kConnectKey, name);
            for (std::string_view name : kShellNames)
                reg.deleteValue(kConnectKey, name);
        });
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("clearHandOver: ") + e.what());
    }
}

} // namespace tandrel
