// Logging in, in the order a user expects from other SSH programs: the agent, the key files,
// then the password (as such, then as the answer to a keyboard-interactive prompt). A method
// the server does not list is not tried; each one tried is named when all of them failed.
#include "core/engine/sftp/SshSession.h"

#include <cstdlib>
#include <libssh/libssh.h>
#include <sys/stat.h>

namespace tandrel {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string keyFolderOf(const SshLogin& login) {
    if (!login.keyFolder.empty())
        return login.keyFolder;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.ssh";
}

void append(std::string& list, const std::string& item) {
    list += list.empty() ? item : ", " + item;
}

} // namespace

bool SshSession::byKeyFiles(const SshLogin& login, const SshPrompts& prompts, std::string& tried) {
    const std::string folder = keyFolderOf(login);
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const std::string path = folder + "/" + name;
        if (!exists(path))
            continue;
        // A key the server would not take is never unlocked: no passphrase asked in vain.
        ssh_key pub = nullptr;
        if (ssh_pki_import_pubkey_file((path + ".pub").c_str(), &pub) == SSH_OK) {
            const int offer = ssh_userauth_try_publickey(session_, nullptr, pub);
            ssh_key_free(pub);
            if (offer != SSH_AUTH_SUCCESS && !stillTalking(offer))
                return false;
            if (offer != SSH_AUTH_SUCCESS) {
                append(tried, "key " + path + " (not accepted)");
                continue;
            }
        }
        ssh_key key = nullptr;
        if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
            const auto passphrase = prompts.passphrase ? prompts.passphrase(path) : std::nullopt;
            if (!passphrase) {
                append(tried, "key " + path + " (locked, no passphrase given)");
                continue;
            }
            if (ssh_pki_import_privkey_file(path.c_str(), passphrase->c_str(), nullptr, nullptr,
                                            &key) != SSH_OK) {
                append(tried, "key " + path + " (wrong passphrase)");
                continue;
            }
        }
        const int r = ssh_userauth_publickey(session_, nullptr, key);
        ssh_key_free(key);
        if (r == SSH_AUTH_SUCCESS)
            return true;
        if (!stillTalking(r))
            return false;
        append(tried, "key " + path + " (refused)");
    }
    return false;
}

bool SshSession::byKeyboard(const std::string& password) {
    int r = ssh_userauth_kbdint(session_, nullptr, nullptr);
    // A server may ask several rounds; each prompt that asks for a password gets it, any
    // other question gets an empty answer.
    for (int round = 0; r == SSH_AUTH_INFO && round < 8; ++round) {
        const int prompts = ssh_userauth_kbdint_getnprompts(session_);
        for (int i = 0; i < prompts; ++i) {
            char echo = 0;
            const std::string prompt = ssh_userauth_kbdint_getprompt(session_, i, &echo);
            const bool asksPassword = prompt.find("assword") != std::string::npos;
            ssh_userauth_kbdint_setanswer(session_, i, asksPassword ? password.c_str() : "");
        }
        r = ssh_userauth_kbdint(session_, nullptr, nullptr);
    }
    if (r == SSH_AUTH_SUCCESS)
        return true;
    stillTalking(r); // a silent or vanished server closes the session, saying why
    return false;
}

bool SshSession::stillTalking(int authResult) {
    // libssh ends a wait that ran into the time-out as if it could go on later.
    if (authResult == SSH_AUTH_AGAIN)
        return fail("The login got no answer from the server for " +
                    std::to_string(timeoutSeconds_) + " seconds");
    if (!isOpen())
        return fail("The connection ended during the login: " + lastError());
    return true;
}

bool SshSession::authenticate(const SshLogin& login, const SshPrompts& prompts) {
    const int none = ssh_userauth_none(session_, nullptr);
    if (none == SSH_AUTH_SUCCESS)
        return true;
    if (!stillTalking(none))
        return false;
    const int methods = ssh_userauth_list(session_, nullptr);
    std::string tried;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        const char* agent = std::getenv("SSH_AUTH_SOCK");
        if (login.useAgent && agent && *agent) {
            const int r = ssh_userauth_agent(session_, nullptr);
            if (r == SSH_AUTH_SUCCESS)
                return true;
            if (!stillTalking(r))
                return false;
            append(tried, "the SSH agent");
        }
        if (byKeyFiles(login, prompts, tried))
            return true;
        if (!session_)
            return false; // byKeyFiles said why
    }
    std::string password = login.password;
    const bool takesPassword = methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE);
    // Asked only now: a user whose key was taken never sees a password prompt.
    if (password.empty() && takesPassword && prompts.password && isOpen())
        password = prompts.password().value_or(std::string());
    if (!password.empty() && (methods & SSH_AUTH_METHOD_PASSWORD)) {
        const int r = ssh_userauth_password(session_, nullptr, password.c_str());
        if (r == SSH_AUTH_SUCCESS)
            return true;
        if (!stillTalking(r))
            return false;
        append(tried, "password");
    }
    if (!password.empty() && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        if (byKeyboard(password))
            return true;
        if (!session_)
            return false;
        append(tried, "keyboard-interactive");
    }
    if (!isOpen())
        return fail("The connection ended during the login: " + lastError());
    return fail("Login as " + login.user + " refused" +
                (tried.empty() ? std::string(": no way to log in that the server offers was "
                                             "possible (no key, no password)")
                               : " (tried: " + tried + ")"));
}

} // namespace tandrel
