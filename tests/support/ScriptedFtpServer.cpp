#include "support/ScriptedFtpServer.h"

#include "platform/net/SocketError.h"

#include <cctype>
#include <cstdlib>
#include <memory>

namespace testsupport {

// Port 0 lets the system pick a free port; the thread starts last, once script_ is filled, because
// serve reads it at once.
ScriptedFtpServer::ScriptedFtpServer() : listener_("127.0.0.1", 0) {
    // The entry under the empty verb is the greeting sent as soon as a client connects; verbs not
    // listed and not otherwise handled get 502.
    script_ = {
        {"", "220 Scripted server ready."},
        {"USER", "331 Password please."},
        {"PASS", "230 Logged in."},
        {"TYPE", "200 Type set."},
        {"SYST", "215 UNIX Type: L8"},
        {"REST", "350 Restarting."},
        {"PWD", "257 \"/\" is the current directory."},
        {"CWD", "250 Changed."},
        {"NOOP", "200 OK."},
        {"QUIT", "221 Bye."},
    };
    thread_ = std::thread([this] { serve(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
    // serve looks at stop_ after each accept and each 200 ms read timeout, which is how the
    // serving thread leaves its loops before join.
    stop_ = true;
    listener_.close();
    thread_.join();
}

void ScriptedFtpServer::reply(const std::string& verb, const std::string& lines) {
    std::lock_guard guard(lock_);
    script_[verb] = lines;
}

void ScriptedFtpServer::data(const std::string& verb, const std::string& bytes) {
    std::lock_guard guard(lock_);
    data_[verb] = bytes;
}

void ScriptedFtpServer::handle(const std::string& verb, Handler handler) {
    std::lock_guard guard(lock_);
    handlers_[verb] = std::move(handler);
}

void ScriptedFtpServer::advertise(const std::string& host,
                                  std::function<void(std::uint16_t port)> opened) {
    std::lock_guard guard(lock_);
    advertised_ = host;
    opened_ = std::move(opened);
}

std::map<std::string, std::string> ScriptedFtpServer::stored() const {
    std::lock_guard guard(lock_);
    return stored_;
}

std::vector<std::string> ScriptedFtpServer::received() const {
    std::lock_guard guard(lock_);
    return received_;
}

void ScriptedFtpServer::serve() {
    while (!stop_) {
        try {
            // accept gives up after 200 ms by throwing, caught at the bottom, so stop_ is
            // rechecked even while no client comes.
            auto client = listener_.accept(200);
            // Per-connection state: a pending passive listener, the address from the last PORT,
            // and the folder from the last CWD.
            std::unique_ptr<platform::net::TcpListener> passive;
            std::string activeHost;
            std::uint16_t activePort = 0;
            std::string cwd = "/";
            // Passive wins when both are set; the passive listener serves one data connection and
            // is dropped, so each transfer needs a fresh PASV, while a PORT address stays for
            // later transfers.
            auto openData = [&]() {
                if (passive) {
                    auto conn = passive->accept(5000);
                    passive.reset();
                    return conn;
                }
                platform::net::TcpClient conn;
                conn.connect(activeHost, activePort, 5000);
                return conn;
            };
            Conn conn{client, openData, stop_};
            std::string commandLine;
            // Precedence per command: a test handler, then built-in PORT and STOR/APPE unless a
            // script line exists for them, then PASV, then a data payload, then the script line or
            // 502.
            auto answer = [&](const std::string& verb) {
                Handler handler;
                {
                    std::lock_guard guard(lock_);
                    if (auto h = handlers_.find(verb); h != handlers_.end())
                        handler = h->second;
                }
                if (handler) {
                    handler(conn, commandLine);
                    return;
                }
                bool scripted = false;
                {
                    std::lock_guard guard(lock_);
                    scripted = script_.count(verb) > 0;
                }
                if (verb == "PORT" && !scripted && commandLine.size() > 5) {
                    // h1,h2,h3,h4,p1,p2
                    std::vector<int> n;
                    std::size_t at = 5;
                    while (at <= commandLine.size()) {
                        const std::size_t comma = commandLine.find(',', at);
                        n.push_back(std::atoi(commandLine.substr(at, comma - at).c_str()));
                        if (comma == std::string::npos)
                            break;
                        at = comma + 1;
                    }
                    if (n.size() == 6) {
                        // A PORT drops any pending PASV listener, so the next transfer connects
                        // out.
                        passive.reset();
                        activeHost = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." +
                                     std::to_string(n[2]) + "." + std::to_string(n[3]);
                        activePort = static_cast<std::uint16_t>(n[4] * 256 + n[5]);
                        client.writeLine("200 PORT command successful.");
                    } else {
                        client.writeLine("501 Bad PORT.");
                    }
                    return;
                }
                // Without a data channel set up, STOR and APPE fall through to the later steps.
                if ((verb == "STOR" || verb == "APPE") && !scripted && (passive || activePort)) {
                    client.writeLine("150 Send it.");
                    auto dataConn = openData();
                    std::string bytes;
                    dataConn.receiveTo(
                        [&](const char* b, std::size_t n) { bytes.append(b, n); });
                    {
                        std::lock_guard guard(lock_);
                        // The name is everything after the five characters "STOR " or "APPE ";
                        // bytes are appended to what is already stored under it, which is how APPE
                        // continues a file.
                        stored_[commandLine.substr(5)] += bytes;
                    }
                    client.writeLine("226 Stored.");
                    return;
                }
                std::string payload;
                bool hasData = false;
                {
                    std::lock_guard guard(lock_);
                    // Data for this folder ("LIST /pub/") before data for any folder.
                    auto d = data_.find(verb + " " + cwd);
                    if (d == data_.end())
                        d = data_.find(verb);
                    if (d != data_.end()) {
                        hasData = true;
                        payload = d->second;
                    }
                }
                if (verb == "PASV") {
                    // Any earlier unused passive listener is replaced. Worked example: port 50000
                    // is sent as 195,80 (50000 / 256 and 50000 % 256), after the advertised host
                    // with its dots turned to commas.
                    passive = std::make_unique<platform::net::TcpListener>("127.0.0.1", 0);
                    const auto p = passive->port();
                    std::string host;
                    std::function<void(std::uint16_t)> opened;
                    {
                        std::lock_guard guard(lock_);
                        host = advertised_;
                        opened = opened_;
                    }
                    // opened hears the port before the 227 reply goes out, so a test can act on it
                    // before the client can connect.
                    if (opened)
                        opened(p);
                    for (char& c : host)
                        if (c == '.')
                            c = ',';
                    client.writeLine("227 Entering Passive Mode (" + host + "," +
                                     std::to_string(p / 256) + "," + std::to_string(p % 256) +
                                     ").");
                    return;
                }
                // A payload with no data channel set up is not sent; the command then gets its
                // script line instead.
                if (hasData && (passive || activePort)) {
                    client.writeLine("150 Here it comes.");
                    auto dataConn = openData();
                    dataConn.writeAll(payload.data(), payload.size());
                    dataConn.close();
                    client.writeLine("226 Done.");
                    return;
                }
                std::string lines;
                {
                    std::lock_guard guard(lock_);
                    auto it = script_.find(verb);
                    lines = it == script_.end() ? "502 Not implemented." : it->second;
                }
                // An empty script line makes the server stay silent for that verb.
                if (!lines.empty())
                    client.writeLine(lines);
            };
            answer("");
            while (!stop_) {
                std::string line;
                try {
                    // Read timeouts only recheck stop_; any other socket error ends this client
                    // and goes back to accept.
                    line = client.readLine(200);
                } catch (const platform::net::SocketError& e) {
                    if (e.kind() == platform::net::SocketErrorKind::TimedOut)
                        continue;
                    break;
                }
                // The verb is matched in upper case; commandLine keeps the raw line for handlers
                // and argument parsing.
                std::string verb = line.substr(0, line.find(' '));
                for (char& c : verb)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                {
                    std::lock_guard guard(lock_);
                    received_.push_back(line);
                }
                commandLine = line;
                // This tracking runs before any handler, so data lookup uses the path as sent with
                // "/" added: "CWD /pub" gives "/pub/".
                if (verb == "CWD" && line.size() > 4) {
                    cwd = line.substr(4);
                    if (cwd.back() != '/')
                        cwd += '/';
                }
                answer(verb);
            }
        } catch (const platform::net::SocketError&) {
            // Accept time-outs and closed connections: look at stop_ and go on.
        }
    }
}

// Replaces CWD and PWD so PWD reports the last folder changed to, passed through rewrite after a
// trailing "/" is added. The state sits in a shared_ptr held by both handlers, so it outlives this
// call and, unlike the built-in cwd, carries over to later connections; its mutex guards it across
// threads.
void ScriptedFtpServer::followFolders(std::function<std::string(const std::string& path)> rewrite) {
    struct Folder {
        std::mutex lock;
        std::string path = "/";
    };
    auto folder = std::make_shared<Folder>();
    handle("CWD", [folder, rewrite](Conn& conn, const std::string& line) {
        std::string path = line.substr(4);
        if (path.back() != '/')
            path += '/';
        // The rewritten path only changes what PWD reports; the data lookup in serve still keys on
        // the path as sent.
        if (rewrite)
            path = rewrite(path);
        {
            std::lock_guard guard(folder->lock);
            folder->path = path;
        }
        conn.control.writeLine("250 Changed.");
    });
    handle("PWD", [folder](Conn& conn, const std::string&) {
        std::lock_guard guard(folder->lock);
        conn.control.writeLine("257 \"" + folder->path + "\" is the current directory.");
    });
}

} // namespace testsupport
