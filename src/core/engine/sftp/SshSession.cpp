#include "core/engine/sftp/SshSession.h"

#include "core/engine/sftp/SshWatchdog.h"

#include <libssh/libssh.h>
// ssh_send_keepalive is declared with the server's functions but serves clients as well.
#include <libssh/server.h>
#include <mutex>

namespace tandrel {

namespace {

// libssh sets its crypto up once per process; sessions on several threads share it.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

const char* const kCiphers = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,"
                             "chacha20-poly1305@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";

} // namespace

SshSession::SshSession() {
    initialiseOnce();
}

SshSession::~SshSession() {
    close();
}

bool SshSession::fail(std::string why) {
    failure_ = std::move(why);
    close();
    return false;
}

std::string SshSession::lastError() const {
    if (watchdog_ && watchdog_->fired())
        return "no answer from the server for " + std::to_string(timeoutSeconds_) +
               " seconds; the connection was closed";
    return session_ ? ssh_get_error(session_) : "not connected";
}

void SshSession::watch() {
    if (!session_ || ssh_get_fd(session_) == SSH_INVALID_SOCKET)
        return;
    if (!watchdog_)
        watchdog_ = std::make_unique<SshWatchdog>();
    watchdog_->arm(ssh_get_fd(session_), std::chrono::seconds(timeoutSeconds_));
}

void SshSession::stopWatching() {
    if (watchdog_)
        watchdog_->disarm();
}

bool SshSession::open(const SshLogin& login, const SshPrompts& prompts) {
    close();
    failure_.clear();
    hostKeyChanged_ = false;
    if (watchdog_)
        watchdog_->reset();
    timeoutSeconds_ = login.timeoutSeconds;
    session_ = ssh_new();
    if (!session_)
        return fail("Cannot start an SSH session");
    const unsigned port = static_cast<unsigned>(login.port);
    const long timeout = login.timeoutSeconds;
    // No ~/.ssh/config: the host record alone says where we connect and as whom.
    const int no = 0;
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session_, SSH_OPTIONS_HOST, login.host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, login.user.c_str());
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    // AES-GCM first: with the processor's AES instructions it costs both ends far less per byte
    // than chacha20-poly1305, which libssh would otherwise pick. Only authenticated ciphers
    // and counter mode are offered; compression stays off.
    ssh_options_set(session_, SSH_OPTIONS_CIPHERS_C_S, kCiphers);
    ssh_options_set(session_, SSH_OPTIONS_CIPHERS_S_C, kCiphers);
    if (!login.keyFolder.empty())
        ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, login.keyFolder.c_str());
    if (!login.knownHostsFile.empty())
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, login.knownHostsFile.c_str());
    if (ssh_connect(session_) != SSH_OK)
        return fail("Cannot connect to " + login.host + " port " + std::to_string(login.port) +
                    ": " + lastError());
    if (!checkHostKey(login, prompts))
        return false;
    return authenticate(login, prompts);
}

void SshSession::close() {
    if (!session_)
        return;
    stopWatching();
    if (ssh_is_connected(session_))
        ssh_disconnect(session_);
    ssh_free(session_);
    session_ = nullptr;
}

bool SshSession::isOpen() const {
    return session_ && ssh_is_connected(session_) && !(watchdog_ && watchdog_->fired());
}

std::string SshSession::cipher() const {
    const char* name = isOpen() ? ssh_get_cipher_in(session_) : nullptr;
    return name ? name : "";
}

bool SshSession::probe() {
    return isOpen() && ssh_send_keepalive(session_) == SSH_OK && isOpen();
}

} // namespace tandrel
