#pragma once
// A tiny FTP server on 127.0.0.1 that answers from a script, for exact reply sequences and for
// misbehaviour a real server can't be made to show (it never opens a data connection).

#include "platform/net/TcpClient.h"
#include "platform/net/TcpListener.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ScriptedFtpServer {
public:
    // The replies by command verb (upper case, e.g. "LIST"); a verb not in the script gets
    // "502 Not implemented.". A login that succeeds is scripted by default.
    ScriptedFtpServer();
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    void reply(const std::string& verb, const std::string& lines);
    // Serves `data` over the data connection for the verb (LIST, RETR): PASV opens a listener
    // (PORT names where to connect back), the verb gets 150, the data, then 226. "LIST /pub/" serves only after
    // "CWD /pub/" (the folder as the client gave it, with a trailing "/").
    void data(const std::string& verb, const std::string& bytes);
    std::uint16_t port() const { return listener_.port(); }
    std::vector<std::string> received() const;

    // One client's connection as a handler sees it: the control socket, and the data
    // connection the client set up last (PASV: accepted here; PORT: connected back to it).
    struct Conn {
        platform::net::TcpClient& control;
        std::function<platform::net::TcpClient()> openData;
        const std::atomic<bool>& stopping;
    };
    // The verb is answered by `handler` instead of the script, with the whole command line.
    // For misbehaviour: partial data, a wrong final reply, silence, replies without end.
    using Handler = std::function<void(Conn& conn, const std::string& line)>;
    void handle(const std::string& verb, Handler handler);
    // CWD takes any folder and PWD names the last one taken (with a trailing "/", after
    // `rewrite` where given), one for all connections: a server whose every folder exists.
    void followFolders(std::function<std::string(const std::string& path)> rewrite = {});
    // STOR and APPE are taken by default: the data is kept by name and answered with 226.
    std::map<std::string, std::string> stored() const;
    // PASV names `host` instead of the address it listens on (a server that lies about where
    // its data port is); `opened` is told each port it listens on, before the reply goes out.
    void advertise(const std::string& host, std::function<void(std::uint16_t port)> opened = {});

private:
    void serve();

    platform::net::TcpListener listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::map<std::string, std::string> script_;
    std::map<std::string, std::string> data_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, std::string> stored_;
    std::string advertised_ = "127.0.0.1";
    std::function<void(std::uint16_t)> opened_;
    std::vector<std::string> received_;
};

} // namespace testsupport
