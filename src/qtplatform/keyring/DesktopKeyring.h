#pragma once
// The desktop's keyring (the Secret Service of GNOME or KDE) as this program's PasswordKeeper.

#include "shared/PasswordStore.h"

#include <memory>

namespace tandrel {

// The keyring, when the session bus has a Secret Service (running or startable on demand) and
// TANDREL_KEYRING is not "off"; else none. Its calls run on a thread of its own: a keyring
// that first asks the user to unlock it (or to make it) holds up no window. A caller on a
// thread with an event loop handles its events while it waits for an answer.
std::shared_ptr<PasswordKeeper> openDesktopKeyring();

// For the whole run of a program: installs the keyring when there is one, moves the scrambled
// passwords of the settings tree into it in the background, and at the end finishes what was
// handed to the keyring and uninstalls it.
class KeyringSession {
public:
    enum class Move { AtStart, WhenAsked };
    // WhenAsked: the scrambled passwords move only with moveScrambledPasswords(), so that
    // what the program must read from the keyring first is not queued behind them.
    explicit KeyringSession(Move move = Move::AtStart);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    bool active() const { return keeper_ != nullptr; }
    // Starts moving the settings' scrambled passwords into the keyring, in the background.
    void moveScrambledPasswords() const;
    // Returns once everything handed to the keyring so far is done.
    void waitForPending() const;

private:
    std::shared_ptr<PasswordKeeper> keeper_;
};

} // namespace tandrel
