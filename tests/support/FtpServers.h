#pragma once
// Real FTP servers on 127.0.0.1 for integration tests, each a child process in its own process
// group that the destructor stops (TERM, then KILL after 2 s).

#include "shared/HostInfo.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class FtpServer {
public:
    virtual ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // "127.0.0.1" or "::1", the loopback address the server listens on.
    std::string host() const { return host_; }
    std::uint16_t port() const { return port_; }
    // The folder the server serves; tests fill it before or while they talk to the server.
    const TempDir& root() const { return root_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // The remote path of root() as the server names it after login.
    virtual std::string homePath() const = 0;
    // What the server wrote to its log and standard streams so far; for failure messages.
    std::string log() const;
    // Stops the server now; the destructor does the same.
    void stop();
    // With TLS on: the SHA-256 of the server's self-signed certificate ("AB:CD:..."), the
    // form a host record keeps for a certificate the user trusts.
    const std::string& certificateSha256() const { return certificateSha256_; }

protected:
    FtpServer(std::string user, std::string password);
    // Starts `argv` in a new session (so its whole process group can be stopped) with stdout
    // and stderr going to logFile().
    void spawn(const std::vector<std::string>& argv);
    bool running();
    // Waits until a connection to port_ succeeds and, when `expectGreeting`, a line starting
    // with "220" arrives. Throws with the log on failure.
    void waitUntilServing(bool expectGreeting);
    std::filesystem::path logFile() const { return work_.path() / "server.log"; }
    const TempDir& work() const { return work_; }
    // A new self-signed certificate for 127.0.0.1 (key.pem, cert.pem in work()), made with
    // the openssl program; sets certificateSha256().
    void makeCertificate();
    std::filesystem::path certificateFile() const { return work_.path() / "cert.pem"; }
    std::filesystem::path keyFile() const { return work_.path() / "key.pem"; }

    std::uint16_t port_ = 0;
    std::string host_ = "127.0.0.1";

private:
    TempDir root_;
    TempDir work_;
    std::string user_;
    std::string password_;
    pid_t pid_ = -1;   // the server process while it runs and is not yet reaped
    pid_t group_ = -1; // its process group, until stop()
    std::string certificateSha256_;
};

// The scriptable server (tests/support/pyftpd_fixture.py). Every switch is off by default.
struct PyFtpOptions {
    bool refusePasv = false;        // PASV and EPSV are answered 502
    bool refusePort = false;        // PORT and EPRT are answered 502
    bool refuseRest = false;        // REST is answered 502
    bool noGreeting = false;        // connections are accepted, nothing is ever sent
    bool endlessLine = false;       // the greeting "220 xxxx..." never ends with a line feed
    bool multilineGreeting = false; // "220-" lines, one line without a code, then "220 Ready."
    int dropAfterCommands = -1;     // >= 0: answer that many commands, close on the next one
    bool userLogsIn = false;        // USER of the account is answered 230, no PASS needed
    int slowDataBytesPerSec = 0;    // > 0: every data connection is throttled to this rate
    long dropDataAfterBytes = -1;   // >= 0: every data connection is closed after this many bytes
    bool pasvToClosedPort = false;  // PASV names a port where nothing listens
    std::vector<std::string> noEntry = {};      // folders under the root: listed, never entered
    std::vector<std::string> noDelete = {};     // folders under the root: nothing below is deleted
    std::vector<std::string> hideFeatures = {}; // FEAT leaves these out ("MLST", "UTF8", "EPSV")
    std::vector<std::string> refuse = {};       // these commands are answered 500 (not known)
    bool ipv6 = false;                          // listen on ::1 instead of 127.0.0.1
    std::string host = {};                      // another loopback address, such as 127.0.0.2
    bool permitForeignAddresses = false;        // PORT may name another host (server to server)
    bool tls = false; // AUTH TLS offered, and required for the login and the data connections
};

class PyFtpServer : public FtpServer {
public:
    explicit PyFtpServer(const PyFtpOptions& options = {});
    std::string homePath() const override { return "/"; }
};

struct VsftpdOptions {
    bool ipv6 = false; // listen on ::1 instead of 127.0.0.1
    bool utf8 = false; // announce UTF8 in FEAT (names are bytes to vsftpd either way)
    std::string host = {};       // another IPv4 loopback address, such as 127.0.0.2
    bool portPromiscuous = false; // PORT may name another host (server to server copies)
    // AUTH TLS offered, and required for the login and the data connections, with session
    // resumption on the data connections (vsftpd's default).
    bool tls = false;
    int maxBytesPerSec = 0; // > 0: every transfer is throttled to this rate
};

// vsftpd 3.0.3, standalone, as the current user, anonymous login with uploads allowed. It does
// not change root, so paths it reports are absolute local paths under root().
class VsftpdServer : public FtpServer {
public:
    explicit VsftpdServer(const VsftpdOptions& options = {});
    std::string homePath() const override { return root().str(); }
    // Every command the server received and its replies ("FTP command: ...").
    std::string protocolLog() const { return readFile(work().path() / "vsftpd.log"); }
};

// The host record a session logs in to `server` with, starting in `folder`; the other fields
// keep a new record's defaults.
tandrel::ThostInfo loginFor(const FtpServer& server, std::string folder = "/");

} // namespace testsupport
