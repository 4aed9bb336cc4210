#pragma once
// The desktop's keyring (the Secret Service of GNOME or KDE) as this program's PasswordKeeper.

#include "shared/PasswordStore.h"

#include <memory>

namespace tandrel {

// The keyring, when the session bus has a Secret Service (running or startable on demand) and
// TANDREL_KEYRING is not "off"; else none. Its thread is the calling one, which must run a Qt
// event loop (the window thread).
std::shared_ptr<PasswordKeeper> openDesktopKeyring();

// For the whole run of a program: installs the keyring when there is one, moves the scrambled
// passwords of the settings tree into it, and uninstalls it at the end.
class KeyringSession {
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    bool active() const { return keeper_ != nullptr; }

private:
    std::shared_ptr<PasswordKeeper> keeper_;
};

} // namespace tandrel
