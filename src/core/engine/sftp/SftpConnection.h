#pragma once
// One SFTP connection made from a host record: the SSH session and its SFTP channel. The
// session engine owns one, and so does each worker of the transfer pool. The login's
// questions (a host key nobody vouches for, a key's passphrase, a missing password) go to the
// user through the reporter; a connection that may not ask (a worker) settles them with what
// the session's own login learnt, which the host record keeps in memory. The user's keys and
// known_hosts are in $HOME/.ssh.

#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"

#include <string>

namespace tandrel {

class HostRecord;
class Reporter;

class SftpConnection {
public:
    enum class Questions { Ask, Never };

    // Connects, checks the host key, logs in and opens the SFTP channel in the login folder.
    // False when any of that failed; the reason was reported in red.
    bool open(HostRecord& host, Reporter& report, Questions questions);
    void close();
    bool connected() const { return fs_.connected(); }
    SftpFs& fs() { return fs_; }
    // "SSH, aes256-gcm@openssh.com" while connected: what protects the connection.
    std::string description() const;

private:
    SshPrompts prompts(HostRecord& host, Reporter& report, Questions questions);

    // The SFTP channel goes before the session it runs on.
    SshSession ssh_;
    SftpFs fs_{ssh_};
};

} // namespace tandrel
