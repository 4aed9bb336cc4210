#pragma once
// A tiny FTP server on 127.0.0.1 that answers from a script, for exact reply sequences and for
// misbehaviour a real server can't be made to show (it never opens a data connection).

#include "platform/net/TcpListener.h"

#include <atomic>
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
    // Serves `data` over a passive data connection for the verb (LIST, RETR): PASV opens a
    // listener, the verb gets 150, the data, then 226. "LIST /pub/" serves only after
    // "CWD /pub/" (the folder as the client gave it, with a trailing "/").
    void data(const std::string& verb, const std::string& bytes);
    std::uint16_t port() const { return listener_.port(); }
    std::vector<std::string> received() const;

private:
    void serve();

    platform::net::TcpListener listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::map<std::string, std::string> script_;
    std::map<std::string, std::string> data_;
    std::vector<std::string> received_;
};

} // namespace testsupport
