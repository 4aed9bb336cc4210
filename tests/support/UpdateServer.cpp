/*
 * Test fixtures for the launcher's update check. Certificate authorities and Ed25519 keys are made
 * by running the openssl command inside each object's own TempDir, so their files go when the
 * object does. UpdateServer runs the HTTPS fixture as a separate Python process, handing it a
 * TestAuthority's server certificate and key. That process serves what setAnswer and addFile write
 * into the answers and files folders, and tells its port through a file the constructor waits for.
 * A TestSigningKey signs content for addSignedFile, and the destructor ends the server's whole
 * process group.
 */
#include "support/UpdateServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testsupport {

namespace {

// Joins stderr to stdout, so that on a nonzero exit the exception carries openssl's own messages
// along with the command.
void run(const std::string& cmd) {
    std::string out;
    if (runCommand(cmd + " 2>&1", &out) != 0)
        throw std::runtime_error("failed: " + cmd + "\n" + out);
}

} // namespace

TestAuthority::TestAuthority(const std::string& name) {
    const std::string d = dir_.str();
    // EC keys: quick to make, so every test can have authorities of its own.
    const std::string newKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // A self-signed authority valid for two days, with an unencrypted key (-nodes) so openssl
    // never asks for a passphrase; CA:TRUE and keyCertSign let it sign the server certificate
    // below.
    run("cd '" + d + "' && openssl req -x509 " + newKey +
        " -keyout ca.key -out ca.pem -days 2 -subj '/CN=" + name +
        "' -addext basicConstraints=critical,CA:TRUE -addext "
        "keyUsage=critical,keyCertSign,cRLSign");
    writeFile(dir_.path() / "server.ext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    run("cd '" + d + "' && openssl req -new " + newKey +
        " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'");
    // -CAcreateserial lets signing run without an existing serial file; it writes ca.srl beside
    // ca.pem.
    run("cd '" + d +
        "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
        "-CAcreateserial -out server.pem -days 2 -extfile server.ext");
}

TestSigningKey::TestSigningKey() {
    const std::string d = dir_.str();
    run("cd '" + d + "' && openssl genpkey -algorithm ed25519 -out key.pem && " +
        "openssl pkey -in key.pem -pubout -out public.pem");
}

std::string TestSigningKey::publicKeyPem() const {
    return readFile(dir_.path() / "public.pem");
}

std::string TestSigningKey::sign(const std::string& content) const {
    const std::string d = dir_.str();
    writeFile(dir_.path() / "message", content);
    // Ed25519 signs the message itself rather than a digest, hence -rawin. The message and sig
    // files are reused on each call, so calls on one key must not overlap.
    run("cd '" + d + "' && openssl pkeyutl -sign -rawin -inkey key.pem -in message -out sig");
    return readFile(dir_.path() / "sig");
}

UpdateServer::UpdateServer(const TestAuthority& authority, const std::string& hang) {
    fs::create_directories(dir_.path() / "answers");
    fs::create_directories(dir_.path() / "files");
    const fs::path portFile = dir_.path() / "port";
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     TANDREL_SOURCE_DIR "/tests/support/https_update_fixture.py",
                                     "--cert",
                                     authority.serverCert().string(),
                                     "--key",
                                     authority.serverKey().string(),
                                     "--dir",
                                     dir_.str(),
                                     "--port-file",
                                     portFile.string()};
    // The fixture is given --hang only when a query was named.
    if (!hang.empty()) {
        argv.push_back("--hang");
        argv.push_back(hang);
    }
    // posix_spawn wants a null-terminated array of mutable char*; these point into argv's strings,
    // which outlive the call.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string logFile = (dir_.path() / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null, stdout is appended to server.log and stderr is a copy of it, so
    // a failed start can report the fixture's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new session makes the child a process group leader, so the destructor can signal the group
    // as -pid_ and reach anything the fixture started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start the HTTPS fixture");
    const auto end = std::chrono::steady_clock::now() + 15s;
    // Polls every 20 ms, for at most 15 s, until the port file exists; a child that has already
    // exited, or the time running out, ends the wait with the log in the exception.
    while (!fs::exists(portFile)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > end) {
            pid_ = -1;
            throw std::runtime_error("the HTTPS fixture did not start:\n" + readFile(logFile));
        }
        std::this_thread::sleep_for(20ms);
    }
    // The port file holds the number as text; stoi throws on anything that is not a number.
    port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
}

UpdateServer::~UpdateServer() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGTERM);
    // After SIGTERM to the group, waits up to 100 × 20 ms = 2 s for the child to exit, then kills
    // the group and blocks until the child is reaped.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void UpdateServer::setAnswer(const std::string& what, const std::string& body) {
    writeFile(dir_.path() / "answers" / what, body);
}

void UpdateServer::addFile(const std::string& name, const std::string& content) {
    writeFile(dir_.path() / "files" / name, content);
}

void UpdateServer::addSignedFile(const std::string& name, const std::string& content,
                                 const TestSigningKey& key) {
    addFile(name, content);
    addFile(name + ".sig", key.sign(content));
}

void UpdateServer::removeFile(const std::string& name) {
    fs::remove(dir_.path() / "files" / name);
}

// Returns one string per line of requests.log in the served folder, and an empty list while that
// file does not exist yet.
std::vector<std::string> UpdateServer::requests() const {
    std::vector<std::string> out;
    const fs::path log = dir_.path() / "requests.log";
    if (!fs::exists(log))
        return out;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace testsupport
