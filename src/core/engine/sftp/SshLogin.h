#pragma once
// What an SSH session needs to reach a server and prove who we are, and the questions it may
// have to put to the user on the way (their values are session questions). The answers come
// through plain callbacks: whoever starts a session decides how, and whether, a question is put.

#include "core/engine/SessionQuestions.h"

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

struct SshPrompts {
    // Unset: an unknown key is refused.
    std::function<HostKeyAnswer(const HostKeyQuestion&)> hostKey;
    // The passphrase of a private key file; nullopt skips that key.
    std::function<std::optional<std::string>(const std::string& keyFile)> passphrase;
    // The password, when the login has none and the server would take one; nullopt gives up.
    std::function<std::optional<std::string>()> password;
};

struct SshLogin {
    std::string host = "127.0.0.1";
    int port = 22;
    std::string user;
    std::string password; // for password and keyboard-interactive; empty: neither is tried
    int timeoutSeconds = 30;
    // Empty: ~/.ssh/known_hosts and ~/.ssh (the user's keys).
    std::string knownHostsFile;
    std::string keyFolder;
    // The SSH agent (SSH_AUTH_SOCK) is asked first when set.
    bool useAgent = true;
};

} // namespace tandrel
