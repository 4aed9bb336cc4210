#include "shared/PlainHandOver.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "shared/Trace.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace tandrel {

namespace {

constexpr std::array<std::string_view, 7> kPlainNames = {
    "Host", "Port", "Username", "Password", kPasswordInKeyring, "initialDir", kHandOverProtocol};
constexpr std::array<std::string_view, 3> kShellNames = {"shextServer", "shextPath", "shextFiles"};

} // namespace

namespace {

// An unlocked keyring answers within milliseconds; a locked one only once the user answered
// its prompt, which the session must not wait for.
constexpr auto kKeyringPatience = std::chrono::seconds(3);

// True when the keyring took the password in time. One it takes too late goes out again in the
// same turn of the keyring's thread, before any later hand-over is written there: it is
// nobody's saved password, and the session then finds the password scrambled in the slot.
bool handToKeyring(const std::shared_ptr<PasswordKeeper>& keeper, const std::string& password) {
    struct Answer {
        std::mutex lock;
        std::condition_variable given;
        std::optional<bool> kept;
        bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    keeper->post([keeper, answer, password] {
        const bool kept = keeper->write(handOverPasswordKey(), password);
        std::lock_guard guard(answer->lock);
        if (answer->abandoned) {
            if (kept)
                keeper->remove(handOverPasswordKey());
            return;
        }
        answer->kept = kept;
        answer->given.notify_all();
    });
    std::unique_lock guard(answer->lock);
    if (!answer->given.wait_for(guard, kKeyringPatience,
                                [&] { return answer->kept.has_value(); })) {
        answer->abandoned = true;
        debugTrace("hand-over: the keyring did not answer in time");
        return false;
    }
    return *answer->kept;
}

} // namespace

void storePlainHandOver(const PlainHandOverValues& v) {
    bool inKeyring = false;
    if (const auto keeper = passwordKeeper(); keeper && !v.password.empty())
        inKeyring = handToKeyring(keeper, v.password);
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
        if (v.protocol.empty())
            reg.deleteValue(kConnectKey, kHandOverProtocol);
        else
            reg.writeString(kConnectKey, kHandOverProtocol, v.protocol);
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
