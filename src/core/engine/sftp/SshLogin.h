#pragma once
// What an SSH session needs to reach a server and prove who we are, and the questions it may
// have to put to the user on the way. The answers come through plain callbacks, so the engine
// stays free of the window: whoever starts a session decides how a question is put.

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

// A server key that no known_hosts line vouches for.
struct HostKeyQuestion {
    std::string host;
    int port = 22;
    std::string keyType;           // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    std::string sha256Fingerprint; // "SHA256:..." as ssh-keygen -l prints it
};

enum class HostKeyAnswer {
    TrustOnce,   // this connection only
    TrustAlways, // and append the key to known_hosts
    Cancel
};

struct SshPrompts {
    // Unset: an unknown key is refused.
    std::function<HostKeyAnswer(const HostKeyQuestion&)> hostKey;
    // The passphrase of a private key file; nullopt skips that key.
    std::function<std::optional<std::string>(const std::string& keyFile)> passphrase;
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
