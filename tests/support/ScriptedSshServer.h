#pragma once
// The misbehaving SSH server (tests/support/ssh_scripted_fixture.py) on 127.0.0.1: one account
// that logs in with its password, a host key of its own, and one fault chosen at the start.
// Unlike sshd it needs no account on the machine, so these tests run as any user.

#include "support/FtpServers.h"

#include <string>

namespace testsupport {

class ScriptedSshServer : public FtpServer {
public:
    // `behaviour` names the fault, as the script's --behaviour takes it ("files": none).
    explicit ScriptedSshServer(const std::string& behaviour = "files");

    // The server's root is the SFTP root.
    std::string homePath() const override { return "/"; }
    // Starts the server again on the same port with another host key of the same type.
    void changeHostKey();

private:
    void start(const std::string& keyFile);

    std::string behaviour_;
};

} // namespace testsupport
