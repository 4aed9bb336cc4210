/*
 * Runs the scripted SSH fixture as a Python child process over the base server's work folder. The
 * constructor starts it with one host key, and changeHostKey stops it and starts it again with
 * another. start learns the port from a file on the first run and passes that same port on every
 * later run.
 */
#include "support/ScriptedSshServer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testsupport {

ScriptedSshServer::ScriptedSshServer(const std::string& behaviour)
    : FtpServer("tester", "secret"), behaviour_(behaviour) {
    start((work().path() / "host_key").string());
}

void ScriptedSshServer::changeHostKey() {
    // The old process goes first so that the port in port_ is free again before the new process
    // binds it.
    stop();
    start((work().path() / "other_host_key").string());
}

void ScriptedSshServer::start(const std::string& keyFile) {
    const fs::path portFile = work().path() / "port";
    std::vector<std::string> argv = {
        "/usr/bin/python3", TANDREL_SOURCE_DIR "/tests/support/ssh_scripted_fixture.py",
        "--root",           root().str(),
        "--user",           user(),
        "--password",       password(),
        "--host-key",       keyFile,
        "--behaviour",      behaviour_};
    // First start: the server binds a port of its own choosing, so no other process can take
    // it between choosing and binding. A restart takes the same port again.
    const bool first = port_ == 0;
    if (first)
        argv.insert(argv.end(), {"--port-file", portFile.string()});
    else
        argv.insert(argv.end(), {"--port", std::to_string(port_)});
    spawn(argv);
    const auto end = std::chrono::steady_clock::now() + 15s;
    // Only a first start waits here, since a restart passes --port and writes no port file. The
    // wait gives up after 15 seconds or as soon as the child exits, and throws with the child's
    // log.
    while (first && !fs::exists(portFile)) {
        if (!running() || std::chrono::steady_clock::now() > end) {
            stop();
            throw std::runtime_error("the scripted SSH server did not start:\n" + log());
        }
        std::this_thread::sleep_for(20ms);
    }
    if (first)
        port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
    waitUntilServing(false);
}

} // namespace testsupport
