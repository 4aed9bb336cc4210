#include "launcher/SettingsActions.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PasswordStore.h"

#include <fcntl.h>
#include <unistd.h>

namespace tandrel::launcher {

bool logFileUsable(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray name = path.toLocal8Bit();
    // Opening for appending writes nothing, so an existing log keeps its text and its time.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

QString passwordPlaceText(bool inKeyring) {
    if (inKeyring)
        return QStringLiteral("Saved passwords are kept in the desktop's keyring.");
    return QStringLiteral("Tandrel can save all passwords to make it easier to connect to "
                          "servers. They are stored scrambled, not encrypted: anyone who can "
                          "read your settings can recover them.");
}

int clearSavedPasswords() {
    platform::Registry reg;
    // The keyring first: its entries are found through the records' user names and ports.
    const auto keeper = passwordKeeper();
    int count = keeper ? forgetKeyringPasswords(*keeper) : 0;
    const std::string connect(kConnectKey);
    reg.transaction([&] {
        for (const std::string& host : reg.subKeyNames(connect)) {
            const std::string key = connect + "\\" + host;
            if (!reg.readString(key, "password").empty()) {
                reg.writeString(key, "password", "");
                ++count;
            }
            // The accounts keep passwords too; a user who asks for none to be kept means them
            // as well.
            for (const std::string& sub : reg.subKeyNames(key)) {
                if (sub.size() < 3 || sub.front() != '|' || sub.back() != '|')
                    continue;
                const std::string account = key + "\\" + sub;
                if (!reg.readString(account, "password").empty())
                    reg.writeString(account, "password", "");
            }
        }
    });
    reg.dropOldPageImages();
    return count;
}

} // namespace tandrel::launcher
