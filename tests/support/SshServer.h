#pragma once
// OpenSSH's sshd on 127.0.0.1 for the SFTP tests: its own port, host key, configuration and
// test account, none of them the machine's. Making the account needs root; skipReason() says
// why a test cannot run otherwise. The account and every file go with the object.

#include "support/FtpServers.h"

#include <string>

namespace testsupport {

class SshServer : public FtpServer {
public:
    // Empty when a server can be started here; otherwise why not, for GTEST_SKIP.
    static std::string skipReason();

    SshServer();
    ~SshServer() override;

    // The account's home (root()), as the server names it.
    std::string homePath() const override { return root().str(); }
    // A folder with the client's key pair (id_ed25519), for the login's keyFolder.
    std::string keyFolder() const { return (work().path() / "client").string(); }
    // The line that makes the server known: "[127.0.0.1]:port ssh-ed25519 AAAA...".
    std::string knownHostsLine() const;
    // The public key of another host, for a known_hosts that names this server wrongly.
    std::string otherHostKey() const;

private:
    std::string makeKey(const std::string& path) const;
    void makeAccount();
};

} // namespace testsupport
