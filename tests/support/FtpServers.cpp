/*
 * Starts real FTP servers as child processes for integration tests and stops them again. spawn
 * launches the program in a new session with its output in a log file. running reaps it without
 * blocking, waitUntilServing polls the port until it answers, and stop signals the whole process
 * group. PyFtpServer turns its options into command-line switches and reads its port from a file
 * the script writes. VsftpdServer writes a configuration file with a port chosen here and makes
 * three attempts in all. Both make a certificate first when TLS is wanted, and loginFor turns a
 * server into a host record.
 */
#include "support/FtpServers.h"

#include "platform/net/TcpClient.h"
#include "platform/net/TcpListener.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is handed this environment, so the server inherits the test process's variables.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace testsupport {

namespace {

constexpr auto kStartLimit = 15s; // a loaded CI machine can be slow to start Python

std::uint16_t freePort(const std::string& host) {
    // The port is read from a listener that exists only inside this call, so nothing holds the
    // port once it returns.
    platform::net::TcpListener probe(host);
    return probe.port();
}

} // namespace

FtpServer::FtpServer(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}

FtpServer::~FtpServer() {
    // Stopping in the destructor keeps a server, and any children of its group, from outliving its
    // object.
    stop();
}

std::string FtpServer::log() const {
    return readFile(logFile());
}

void FtpServer::spawn(const std::vector<std::string>& argv) {
    // The pointers refer into argv's strings, so argv must live until posix_spawn returns. The
    // trailing nullptr ends the array as exec expects.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the server never reads the test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The log is opened for appending, so each start of a vsftpd attempt adds to one log instead
    // of wiping the earlier output.
    posix_spawn_file_actions_addopen(&actions, 1, logFile().c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // File actions run in order, so stderr duplicates the log descriptor that was just opened as
    // stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // posix_spawn does not search PATH, which is why every caller passes an absolute program path.
    const int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // group_ is set only on success, so stop() does nothing for a server that never started.
    if (rc == 0)
        group_ = pid_; // POSIX_SPAWN_SETSID made the child the leader of a new group
    // posix_spawn returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

// Not const because reaping updates pid_. Once the child is reaped, pid_ becomes -1, so later
// calls and stop() never wait on a pid the system may have reused.
bool FtpServer::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void FtpServer::waitUntilServing(bool expectGreeting) {
    const auto end = Clock::now() + kStartLimit;
    std::string last = "no attempt";
    // Each attempt uses a new connection with a one-second connect limit. Failures are kept in
    // last for the final message, and the loop retries every 50 ms until kStartLimit passes.
    while (Clock::now() < end) {
        // A server that died while starting fails at once with its log, instead of waiting out the
        // whole limit.
        if (!running())
            throw std::runtime_error("the FTP server ended while starting:\n" + log());
        try {
            platform::net::TcpClient probe;
            probe.connect(host(), port_, 1000);
            // For servers told never to finish a greeting, an accepted connection is all that can
            // be checked.
            if (!expectGreeting)
                return;
            const std::string line = probe.readLine(2000);
            // A prefix test, so "220 Ready." and the first line of a "220-" multiline greeting
            // both count.
            if (line.rfind("220", 0) == 0)
                return;
            last = "greeting was: " + line;
        } catch (const platform::net::SocketError& e) {
            last = e.what();
        }
        std::this_thread::sleep_for(50ms);
    }
    // The process is stopped before throwing so a failed start leaves nothing running.
    stop();
    throw std::runtime_error("the FTP server did not answer on port " + std::to_string(port_) +
                             " (" + last + "):\n" + log());
}

void FtpServer::makeCertificate() {
    // An EC key: made at once, where an RSA key takes a noticeable moment on a loaded machine.
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        keyFile().string() + "' -out '" + certificateFile().string() + "' 2>&1";
    // 2>&1 folds openssl's error text into out, so the exception shows why it failed.
    std::string out;
    if (runCommand(make, &out) != 0)
        throw std::runtime_error("openssl could not make a test certificate:\n" + out);
    out.clear();
    if (runCommand("openssl x509 -noout -fingerprint -sha256 -in '" +
                       certificateFile().string() + "'",
                   &out) != 0)
        throw std::runtime_error("openssl could not read the test certificate:\n" + out);
    // "sha256 Fingerprint=AB:CD:..."
    const auto eq = out.find('=');
    if (eq == std::string::npos)
        throw std::runtime_error("unexpected fingerprint output: " + out);
    // Everything after the first '=' is kept, then line ends are trimmed. For example "sha256
    // Fingerprint=AB:CD\n" gives "AB:CD".
    certificateSha256_ = out.substr(eq + 1);
    while (!certificateSha256_.empty() &&
           (certificateSha256_.back() == '\n' || certificateSha256_.back() == '\r'))
        certificateSha256_.pop_back();
}

void FtpServer::stop() {
    // group_ is -1 after a stop, so the destructor's call after an explicit stop() does nothing.
    if (group_ <= 0)
        return;
    ::kill(-group_, SIGTERM);
    // A negative pid sends the signal to the whole group. running() is polled every 20 ms for up
    // to two seconds for the leader to end.
    const auto end = Clock::now() + 2s;
    while (running() && Clock::now() < end)
        std::this_thread::sleep_for(20ms);
    // Whatever is left of the group: a leader that ignored TERM, or per-session children
    // that outlived it.
    ::kill(-group_, SIGKILL);
    // If running() has not reaped the leader yet, a blocking wait does so now, so no zombie is
    // left.
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    group_ = -1;
}

PyFtpServer::PyFtpServer(const PyFtpOptions& o) : FtpServer("test", "secret") {
    if (o.ipv6)
        host_ = "::1";
    // An explicit host wins over the ipv6 switch when both are set.
    if (!o.host.empty())
        host_ = o.host;
    const fs::path portFile = work().path() / "port";
    std::vector<std::string> argv = {
        "/usr/bin/python3", TANDREL_SOURCE_DIR "/tests/support/pyftpd_fixture.py",
        "--root",           root().str(),
        "--user",           user(),
        "--password",       password(),
        "--port-file",      portFile.string(),
        "--host",           host_};
    auto flag = [&](bool on, const char* name) {
        if (on)
            argv.push_back(name);
    };
    flag(o.refusePasv, "--refuse-pasv");
    flag(o.refusePort, "--refuse-port");
    flag(o.refuseRest, "--refuse-rest");
    flag(o.noGreeting, "--no-greeting");
    flag(o.endlessLine, "--endless-line");
    flag(o.multilineGreeting, "--multiline-greeting");
    flag(o.userLogsIn, "--user-logs-in");
    flag(o.pasvToClosedPort, "--pasv-to-closed-port");
    flag(o.permitForeignAddresses, "--permit-foreign-addresses");
    for (const auto& folder : o.noEntry) {
        argv.push_back("--no-entry");
        argv.push_back(folder);
    }
    for (const auto& folder : o.noDelete) {
        argv.push_back("--no-delete");
        argv.push_back(folder);
    }
    for (const auto& name : o.hideFeatures) {
        argv.push_back("--hide-feature");
        argv.push_back(name);
    }
    // The certificate files are made before the spawn so they exist when the script reads them.
    if (o.tls) {
        makeCertificate();
        argv.insert(argv.end(), {"--tls-cert", certificateFile().string(), "--tls-key",
                                 keyFile().string()});
    }
    for (const auto& verb : o.refuse) {
        argv.push_back("--refuse");
        argv.push_back(verb);
    }
    // -1 means off. 0 is a real setting (close on the first command), hence >= 0 rather than > 0.
    if (o.dropAfterCommands >= 0) {
        argv.push_back("--drop-after");
        argv.push_back(std::to_string(o.dropAfterCommands));
    }
    if (o.dropDataAfterBytes >= 0) {
        argv.push_back("--drop-data-after");
        argv.push_back(std::to_string(o.dropDataAfterBytes));
    }
    if (o.slowDataBytesPerSec > 0) {
        argv.push_back("--slow-data");
        argv.push_back(std::to_string(o.slowDataBytesPerSec));
    }
    spawn(argv);

    // The server binds port 0 itself and reports the port, so no other process can take it
    // between choosing and binding.
    const auto end = Clock::now() + kStartLimit;
    // The port file appears only once the script has bound its port. A process that ends or takes
    // longer than kStartLimit stops the constructor with the log.
    while (!fs::exists(portFile)) {
        if (!running() || Clock::now() > end) {
            stop();
            throw std::runtime_error("the Python FTP server did not start:\n" + log());
        }
        std::this_thread::sleep_for(20ms);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(readFile(portFile)));
    // With noGreeting or endlessLine, no complete 220 line ever arrives, so only the connection is
    // checked.
    waitUntilServing(!o.noGreeting && !o.endlessLine);
}

VsftpdServer::VsftpdServer(const VsftpdOptions& o) : FtpServer("anonymous", "tester@localhost") {
    if (o.ipv6)
        host_ = "::1";
    if (!o.host.empty())
        host_ = o.host;
    if (o.tls)
        makeCertificate();
    // vsftpd cannot be told to pick its own port, so a free one is chosen here; should another
    // process take it meanwhile, the server ends at once and another port is tried.
    for (int attempt = 1;; ++attempt) {
        // Each attempt chooses a new port and rewrites the whole file, which trunc empties first.
        port_ = freePort(host_);
        const fs::path conf = work().path() / "vsftpd.conf";
        std::ofstream out(conf, std::ios::trunc);
        // vsftpd serves one family per process: listen for IPv4, listen_ipv6 for IPv6.
        if (o.ipv6)
            out << "listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n";
        else
            out << "listen=YES\nlisten_ipv6=NO\nlisten_address=" << host_ << "\n";
        if (o.portPromiscuous)
            out << "port_promiscuous=YES\n";
        if (o.utf8)
            out << "utf8_filesystem=YES\n";
        if (o.maxBytesPerSec > 0)
            out << "anon_max_rate=" << o.maxBytesPerSec << "\n";
        if (o.tls)
            out << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                   "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                   "rsa_cert_file="
                << certificateFile().string() << "\nrsa_private_key_file=" << keyFile().string()
                << "\n";
        out << "listen_port=" << port_
            << "\n"
               "background=NO\n"
               // Running as the launching user needs no system account, no chroot folder and
               // no privilege drop, and works for root (CI) as well as for a developer.
               "run_as_launching_user=YES\n"
               "seccomp_sandbox=NO\n"
               "anonymous_enable=YES\n"
               "no_anon_password=NO\n"
               "local_enable=NO\n"
               "anon_root="
            << root().str()
            << "\n"
               "write_enable=YES\n"
               "anon_upload_enable=YES\n"
               "anon_mkdir_write_enable=YES\n"
               "anon_other_write_enable=YES\n"
               "anon_world_readable_only=NO\n"
               "anon_umask=022\n"
               "pasv_enable=YES\n"
               "pasv_address="
            << (o.ipv6 ? std::string("127.0.0.1") : host_)
            << "\n"
               "port_enable=YES\n"
               "connect_from_port_20=NO\n"
               "xferlog_enable=YES\n"
               "xferlog_std_format=NO\n"
               "log_ftp_protocol=YES\n"
               "vsftpd_log_file="
            << (work().path() / "vsftpd.log").string() << "\n";
        // Closing flushes the file before vsftpd reads it.
        out.close();
        spawn({"/usr/sbin/vsftpd", conf.string()});
        try {
            waitUntilServing(true);
            return;
        } catch (const std::runtime_error&) {
            stop();
            if (attempt == 3)
                throw;
        }
    }
}

tandrel::ThostInfo loginFor(const FtpServer& server, std::string folder) {
    // Fields not set here keep the defaults of a new ThostInfo.
    tandrel::ThostInfo h;
    h.host = server.host();
    h.port = server.port();
    h.username = server.user();
    h.password = server.password();
    h.initialDir = std::move(folder);
    return h;
}

} // namespace testsupport
