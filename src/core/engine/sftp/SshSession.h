#pragma once
// One SSH connection: reach the server within a time-out, make sure its host key is the one
// known_hosts vouches for (or that the user accepts it), then log in. Everything above the SSH
// transport (the SFTP channel and its file operations) lives in SftpFs; everything below it is
// libssh's.

#include "core/engine/sftp/SshLogin.h"

#include <memory>
#include <string>

struct ssh_session_struct;

namespace tandrel {

class SshWatchdog;

class SshSession {
public:
    SshSession();
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    // Connects, checks the host key and authenticates. False with failure() saying why; the
    // session is then closed.
    bool open(const SshLogin& login, const SshPrompts& prompts);
    void close();
    bool isOpen() const;
    const std::string& failure() const { return failure_; }
    // The last open() failed because the server's key is not the one on record.
    bool hostKeyChanged() const { return hostKeyChanged_; }

    // An SSH-level keep-alive the server has to answer; false once the connection is gone.
    bool probe();
    // The cipher that protects what the server sends ("aes256-gcm@openssh.com"); empty when
    // closed.
    std::string cipher() const;
    // libssh's last words on the connection.
    std::string lastError() const;

    ssh_session_struct* handle() { return session_; }

    // While one lives, no wait for the server may last longer than the login's time-out: a
    // server that stops answering has its connection cut, the waiting call fails, and the
    // session is closed for good. renew() starts the time-out again, after each answer of a
    // long exchange. On the session's own thread; one may live inside another.
    class Awaiting {
    public:
        explicit Awaiting(SshSession& ssh) : ssh_(ssh) {
            ++ssh_.awaiting_;
            renew();
        }
        ~Awaiting() {
            if (--ssh_.awaiting_ == 0)
                ssh_.stopWatching();
            else
                renew();
        }
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;
        void renew() { ssh_.watch(); }

    private:
        SshSession& ssh_;
    };

private:
    void watch();
    void stopWatching();
    bool fail(std::string why);
    // SshHostKey.cpp
    bool checkHostKey(const SshLogin& login, const SshPrompts& prompts);
    // SshAuth.cpp
    bool authenticate(const SshLogin& login, const SshPrompts& prompts);
    bool byKeyFiles(const SshLogin& login, const SshPrompts& prompts, std::string& tried);
    bool byKeyboard(const std::string& password);
    // After a login step that did not succeed: false with failure() set when the connection
    // is gone or the server never answered, so that no later step is tried in vain.
    bool stillTalking(int authResult);

    ssh_session_struct* session_ = nullptr;
    std::string failure_;
    bool hostKeyChanged_ = false;
    int timeoutSeconds_ = 30;
    int awaiting_ = 0;                      // Awaiting objects alive
    std::unique_ptr<SshWatchdog> watchdog_; // made on the first wait it has to watch
};

} // namespace tandrel
