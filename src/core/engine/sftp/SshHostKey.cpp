// The server's host key against known_hosts. A key nobody vouches for is put to the user; a
// key that differs from the one on record is refused outright, because the usual reason for
// that is someone between us and the server, and a question invites the wrong click.
#include "core/engine/sftp/SshSession.h"

#include <cstdlib>
#include <fstream>
#include <libssh/libssh.h>
#include <memory>

namespace tandrel {

namespace {

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

std::string sha256Of(ssh_key key) {
    unsigned char* hash = nullptr;
    std::size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return {};
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    std::string out = text ? text : "";
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
    return out;
}

// As known_hosts names a host: the bare name on port 22, "[name]:port" elsewhere.
std::string hostLabel(const SshLogin& login) {
    return login.port == 22 ? login.host : "[" + login.host + "]:" + std::to_string(login.port);
}

std::string knownHostsPath(const SshLogin& login) {
    if (!login.knownHostsFile.empty())
        return login.knownHostsFile;
    if (!login.keyFolder.empty())
        return login.keyFolder + "/known_hosts";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.ssh/known_hosts";
}

// The line (from 1) that holds this host's key of the server key's type, hashed or not; else
// the first line for the host at all; 0 when none does.
int recordedLine(const std::string& file, const std::string& label, ssh_key serverKey) {
    std::ifstream in(file);
    std::string line;
    int number = 0;
    int anyType = 0;
    while (std::getline(in, line)) {
        ++number;
        ssh_knownhosts_entry* entry = nullptr;
        if (ssh_known_hosts_parse_line(label.c_str(), line.c_str(), &entry) != SSH_OK || !entry)
            continue;
        const bool sameType =
            entry->publickey && ssh_key_type(entry->publickey) == ssh_key_type(serverKey);
        ssh_knownhosts_entry_free(entry);
        if (sameType)
            return number;
        if (anyType == 0)
            anyType = number;
    }
    return anyType;
}

} // namespace

bool SshSession::checkHostKey(const SshLogin& login, const SshPrompts& prompts) {
    ssh_key raw = nullptr;
    if (ssh_get_server_publickey(session_, &raw) != SSH_OK)
        return fail("The server sent no host key: " + lastError());
    const KeyPtr key(raw);
    const std::string label = hostLabel(login);
    const std::string file = knownHostsPath(login);

    switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
        const int line = recordedLine(file, label, key.get());
        hostKeyChanged_ = true;
        return fail("The host key of " + label + " is not the one recorded in " + file +
                    (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()) +
                    ". Someone may be intercepting the connection. If the server's key was "
                    "really replaced, remove the old one with: ssh-keygen -R '" +
                    label + "' -f '" + file + "'");
    }
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
        return fail("Cannot read " + file + ": " + lastError());
    }

    const HostKeyQuestion question{
        login.host, login.port, ssh_key_type_to_char(ssh_key_type(key.get())), sha256Of(key.get())};
    const HostKeyAnswer answer =
        prompts.hostKey ? prompts.hostKey(question) : HostKeyAnswer::Cancel;
    if (answer == HostKeyAnswer::Cancel)
        return fail("The host key of " + label + " (" + question.keyType + " " +
                    question.sha256Fingerprint + ") was not accepted");
    if (answer == HostKeyAnswer::TrustAlways && ssh_session_update_known_hosts(session_) != SSH_OK)
        return fail("Cannot add the host key to " + file + ": " + lastError());
    return true;
}

} // namespace tandrel
